#pragma once
// The JSON forms of the project records: the manga header every project reply is made of, the
// profile screen, and the bodies of creation and of the profile save.
#include <string>

#include <tl/expected.hpp>

#include "noyau/base/lectures.hpp"
#include "types/json.hpp"
#include "types/json_enregistrement.hpp"
#include "types/profil.hpp"

namespace zarn {

// GET /mangas/{id}/profil: {"titre","profil"}, the empty profile until the questionnaire is done.
struct ProfilEcran {
  std::string titre;
  ProfilManga profil;
};
void champs_json(EcrivainJson& e, const ProfilEcran& ecran);

// Body of the profile save and of the creation with a profile. A missing title is empty, a
// missing profile is the empty one; other keys are ignored, and so is the profile's "fini".
struct NouveauManga {
  std::string titre;
  ProfilManga profil;
};
// The reason, in French, when the value does not have the body's shape.
tl::expected<NouveauManga, std::string> nouveau_manga_depuis_json(const json::Json& corps);

}  // namespace zarn
