#pragma once
// One encrypted copy of every project on the author's Drive, so that a project can be restored on
// any device of the account, also one that never synced it. A copy is a head file
// "zarn-p-<project>" (the sealed header, properties v: version, n: piece count) and the pieces
// "zarn-pc" of one version (slices of the sealed project file, properties p: version, i: index).
// New pieces go up before the head names them; the old version's pieces go only after, so a
// reader that follows the head always finds a whole set. Plain blocking functions over a Drive
// client, the account key and the database.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "noyau/base/base.hpp"
#include "noyau/base/connexion.hpp"
#include "noyau/erreur.hpp"
#include "noyau/synchro/cle.hpp"
#include "noyau/synchro/google/client_drive.hpp"
#include "noyau/synchro/google/drive.hpp"
#include "serveur/fichier_zarn/fichier_zarn.hpp"
#include "types/json.hpp"
#include "types/json_enregistrement.hpp"

namespace zarn::google {

using zarn::ecrire_json;
using zarn::to_json;

inline constexpr std::string_view PREFIXE_TETE_COPIE = "zarn-p-";
inline constexpr std::string_view NOM_MORCEAU_COPIE = "zarn-pc";
// A project's copy is sent at most this often.
inline constexpr std::int64_t ESPACEMENT_COPIES_MS = 600'000;
inline constexpr std::string_view MARQUE_COPIE_MS = "copie_ms:";
inline constexpr std::string_view MARQUE_COPIE_EMPREINTE = "copie_empreinte:";

// What a head holds, sealed: enough to list the copy without fetching its pieces.
struct EnteteCopie {
  std::string projet;  // the project's sync identifier
  std::string titre;
  std::int64_t cree_ms = 0;  // when the project file was exported
  std::uint64_t taille = 0;  // of the project file, before sealing
  std::string contenu;       // the manifest's digest of the content
  bool operator==(const EnteteCopie&) const = default;
};

// Compact JSON, keys in the order above.
std::string ecrire_entete_copie(const EnteteCopie& e);
// Any key order; nothing for another shape (a key given twice included).
std::optional<EnteteCopie> lire_entete_copie(std::string_view texte);

// One element of the listing.
struct CopieDrive {
  std::string projet;
  std::string titre;
  std::int64_t cree_ms = 0;
  std::uint64_t taille = 0;
  bool ici = false;  // this device has the project
  bool operator==(const CopieDrive&) const = default;
};
void champs_json(EcrivainJson& e, const CopieDrive& c);

// A project's sync identifier as the database draws it: 32 lower-case hexadecimal digits.
bool identifiant_projet_valide(std::string_view projet);

// The associated data that ties a sealed header or body to its project and part.
std::string donnees_associees_entete(std::string_view projet);
std::string donnees_associees_corps(std::string_view projet);

// Sends the copy of every project whose last one is 10 minutes old or more and whose content
// changed since, on connection `c` (one of the run's own: exports are long). A project that fails
// does not stop the pass, except an unreachable Drive; the first failure is returned once every
// project was tried. The count of copies sent otherwise.
Resultat<std::size_t> envoyer_copies(Connexion& c, ClientDrive& client, const synchro::CleCompte& cle,
                                     std::int64_t maintenant_ms);

// Uploads one copy under a new version: pieces, head (the oldest one updated in place), then the
// other heads and the pieces of the versions they named are deleted.
Resultat<void> ecrire_copie_drive(ClientDrive& client, std::string_view projet, std::string_view entete_scellee,
                                  std::string_view corps_scelle);

// The pieces of a version in index order, every one listed (a piece listed twice included).
Resultat<std::vector<Fichier>> lister_morceaux_copie(ClientDrive& client, std::string_view version);

// Every head that opens with the key, newest export first (one per project: the oldest head, the
// one a restore follows). A failed download fails the whole listing.
Resultat<std::vector<EnteteCopie>> lire_entetes(ClientDrive& client, const synchro::CleCompte& cle);

// The listing's elements, none here yet.
std::vector<CopieDrive> copies_de(const std::vector<EnteteCopie>& entetes);
// Sets `ici` of each copy whose project this database has. A failed lookup throws (avec_base and
// avec_source make it their failure): "not here" would be a guess.
void marquer_ici(Connexion& c, std::vector<CopieDrive>& copies);

// The project file of a copy, opened: Introuvable when the project has no copy, "drive : copie
// sans tête" or "drive : copie incomplète" for a broken one, zarn_abime when it does not open.
Resultat<std::string> lire_copie(ClientDrive& client, const synchro::CleCompte& cle, std::string_view projet);

// lire_copie, then the project-file reader makes a new project of it (" (copie)" added to the
// title when the project is already here).
Resultat<ProjetOuvert> restaurer_copie(const BasePartagee& base, ClientDrive& client, const synchro::CleCompte& cle,
                                       std::string_view projet);

}  // namespace zarn::google
