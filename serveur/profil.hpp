#pragma once
// The profile questionnaire of one manga: reading it for the screen, saving the title and the
// answers, and the store operation that the manga creation shares.
#include <cstdint>
#include <string>

#include <tl/expected.hpp>

#include "noyau/base/base.hpp"
#include "noyau/base/lectures.hpp"
#include "noyau/reponse.hpp"
#include "types/json.hpp"
#include "types/profil.hpp"

namespace zarn {

// Body of the profile save and of the creation with a profile. A missing title is empty, a
// missing profile is the empty one; other keys are ignored, and so is the profile's "fini".
struct NouveauManga {
  std::string titre;
  ProfilManga profil;
};

// The reason, in French, when the value does not have the body's shape.
tl::expected<NouveauManga, std::string> nouveau_manga_depuis_json(const json::Json& corps);

// Cleans and checks the profile, then writes the manga's row with the questionnaire marked as
// done. Runs in the caller's transaction; Refuse with the check's sentence.
Resultat<ProfilManga> enregistrer_profil(Connexion& c, std::int64_t manga_id, ProfilManga profil);

// GET /mangas/{manga_id}/profil: {"titre","profil"}, the empty profile until the questionnaire is done.
ReponseHttp consulter_profil(const BasePartagee& base, std::int64_t manga_id);
// POST /mangas/{manga_id}/profil: a new title when one is given, the answers, all or nothing.
ReponseHttp sauver_profil(const BasePartagee& base, std::int64_t manga_id, const json::Json& corps);

}  // namespace zarn
