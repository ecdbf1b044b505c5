#pragma once
// Project files between the author and the database: open a file named by its path, open an
// uploaded file, export one manga under a file name made from its title.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "noyau/base/base.hpp"
#include "noyau/base/connexion.hpp"
#include "noyau/fichier_zarn/import.hpp"
#include "types/json.hpp"
#include "types/json_enregistrement.hpp"

namespace zarn {

// A project made from a file: {"manga_id","titre","images_vides"}, the last the pictures that
// came in empty, each {"table","id","nom"}.
struct ProjetOuvert {
  std::int64_t manga_id = 0;
  std::string titre;
  std::vector<ImageLaisseeVide> images_vides;
};
void champs_json(EcrivainJson& e, const ImageLaisseeVide& i);
void champs_json(EcrivainJson& e, const ProjetOuvert& p);

// Imports the bytes and logs the success. The file is checked and expanded without the
// database lock, which is held only to read what the file is compared with and to attach the
// checked copy: a crafted file never keeps other requests waiting.
Resultat<ProjetOuvert> ouvrir_octets_projet(const BasePartagee& base, std::string_view octets);
// The same for a file on disk, read through one descriptor (see lire_fichier_borne); the caller
// has passed verifier_chemin_zarn.
Resultat<ProjetOuvert> ouvrir_fichier_chemin(const BasePartagee& base, const std::string& chemin,
                                             const std::filesystem::path& chemin_base);

struct ProjetExporte {
  std::string nom_fichier;  // "<title>.zarn", made safe for every file system
  std::string octets;
};
// On a connection of its own (ouvrir_a_part): a long export never holds the shared lock.
Resultat<ProjetExporte> exporter_projet_nomme(const BasePartagee& base, std::int64_t manga_id);

bool caractere_interdit(char32_t c);
std::string nom_fichier_telechargement(std::string_view titre);
// attachment; filename="<ASCII form>"; filename*=UTF-8''<encoded form>
std::string disposition_telechargement(std::string_view nom_fichier);

// The path checks of the open-by-path route, before any database work and without opening the
// file: Introuvable, the zarn_abime refusal, or a refusal for the live database's own files
// (`chemin_base`, its -wal and -shm, by any link); nothing when the file may be read.
Resultat<void> verifier_chemin_zarn(const std::string& chemin, const std::filesystem::path& chemin_base);
// The whole file through one descriptor, never more than `limite` + 1 bytes (lire_fichier_exterieur);
// a larger file gives zarn_abime, a file that cannot be read Introuvable, the live database's
// files the same refusal as above.
Resultat<std::string> lire_fichier_borne(const std::string& chemin, const std::filesystem::path& chemin_base,
                                         std::uint64_t limite);

}  // namespace zarn
