/*
 * Converts between JSON and the project records: it writes the profile screen and reads the body
 * of a creation or profile save.
 */
#include "serveur/projets/json.hpp"

#include "types/essai.hpp"
#include "types/json_champs.hpp"

namespace zarn {

void champs_json(EcrivainJson& ecr, const ProfilEcran& e) {
  ecr("titre", e.titre);
  ecr("profil", e.profil);
}

tl::expected<NouveauManga, std::string> nouveau_manga_depuis_json(const json::Json& corps) {
  if (!corps.is_object()) return tl::unexpected(std::string("objet JSON attendu"));
  json::Champs champs(corps);
  NouveauManga n;
  n.titre = champs.texte_ou("titre");
  if (const json::Json* profil = champs.facultatif("profil")) {
    auto lu = profil_depuis_json(*profil);
    // A bad profile is handed to champs instead of being returned here; fin() then gives the
    // result.
    if (lu)
      n.profil = std::move(*lu);
    else
      champs.refuser(std::move(lu.error()));
  }
  n.profil.fini = false;
  return champs.fin(std::move(n));
}

}  // namespace zarn
