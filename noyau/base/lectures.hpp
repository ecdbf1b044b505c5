#pragma once
// The two lookups nearly every project operation starts with, on the caller's locked connection
// (inside avec_base, which maps SQLite's failures).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "noyau/base/connexion.hpp"
#include "noyau/erreur.hpp"
#include "types/json_enregistrement.hpp"
#include "types/profil.hpp"

namespace zarn {

struct MangaLu {
  std::int64_t id = 0;
  std::string titre;
  std::optional<ProfilManga> profil;
};
// {"id","titre","profil"}, the manga header every project reply is made of: profil is null until
// the questionnaire is done.
void champs_json(EcrivainJson& e, const MangaLu& manga);

// Introuvable when the project does not exist.
Resultat<MangaLu> lire_manga(Connexion& c, std::int64_t manga_id);
// Absent unless the profile questionnaire is finished (parcours_fait = 1).
Resultat<std::optional<ProfilManga>> lire_profil_manga(Connexion& c, std::int64_t manga_id);

// Passes when no chapter is given, or when the chapter belongs to an arc of the manga;
// Introuvable otherwise (a chapter of another manga is reported like a missing one).
Resultat<void> verifier_chapitre_du_manga(Connexion& c, std::int64_t manga_id, std::optional<std::int64_t> chapitre_id);

// Tones as stored: cut at commas, empty pieces dropped, no trimming.
std::vector<std::string> decouper_tons(std::string_view tons);

}  // namespace zarn
