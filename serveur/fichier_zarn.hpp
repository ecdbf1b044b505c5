#pragma once
// The three routes that carry project files between the author and the database: open a
// file named by its path, open an uploaded file, download one manga.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "noyau/base/base.hpp"
#include "noyau/erreur.hpp"
#include "noyau/reponse.hpp"
#include "serveur/http/routeur.hpp"

namespace zarn {

// Body of POST /fichier-zarn/chemin.
struct Chemin {
  std::string chemin;
};

// The three routes in the API router.
void enregistrer_routes_fichier_zarn(http::Routeur& routeur, const BasePartagee& base);

// POST /api/fichier-zarn/chemin.
ReponseHttp ouvrir_fichier_chemin(const BasePartagee& base, const Chemin& corps);
// POST /api/fichier-zarn (the router limits the body to TAILLE_MAX_FICHIER_ZARN).
ReponseHttp ouvrir_fichier_envoye(const BasePartagee& base, std::string_view corps);
// GET /api/mangas/{manga_id}/fichier-zarn.
ReponseHttp telecharger_projet(const BasePartagee& base, std::int64_t manga_id);

// Imports on the locked connection and logs the success; gives (title, new id).
Resultat<std::pair<std::string, std::int64_t>> ouvrir_octets_projet(Connexion& c, std::string_view octets);
// {"manga_id": …, "titre": …}.
ReponseHttp json_manga_cree(std::string_view titre, std::int64_t manga_id);

bool caractere_interdit(char32_t c);
std::string nom_fichier_telechargement(std::string_view titre);
// attachment; filename="<ASCII form>"; filename*=UTF-8''<encoded form>
std::string disposition_telechargement(std::string_view nom_fichier);

// The path checks of the open-by-path route, before any database work: Introuvable or the
// zarn_abime refusal, or nothing when the file may be read.
Resultat<void> verifier_chemin_zarn(const std::string& chemin);
// The whole file through one descriptor, never more than `limite` + 1 bytes; a larger file
// gives zarn_abime, a file that cannot be read Introuvable.
Resultat<std::string> lire_fichier_borne(const std::string& chemin, std::uint64_t limite);

}  // namespace zarn
