#include "serveur/projets/json.hpp"

#include "types/essai.hpp"

namespace zarn {

void to_json(json::JsonOrdonne& j, const MangaLu& m) { j = {{"id", m.id}, {"titre", m.titre}, {"profil", m.profil}}; }

void ecrire_json(std::string& s, const MangaLu& m) { s += json::ecrire(json::JsonOrdonne(m)); }

void to_json(json::JsonOrdonne& j, const ProfilEcran& e) { j = {{"titre", e.titre}, {"profil", e.profil}}; }

tl::expected<NouveauManga, std::string> nouveau_manga_depuis_json(const json::Json& corps) {
  if (!corps.is_object()) return tl::unexpected(std::string("objet JSON attendu"));
  NouveauManga n;
  if (auto it = corps.find("titre"); it != corps.end()) {
    if (!it->is_string()) return tl::unexpected(std::string("« titre » doit être un texte"));
    n.titre = it->get<std::string>();
  }
  if (auto it = corps.find("profil"); it != corps.end()) n.profil = TRY(profil_depuis_json(*it));
  n.profil.fini = false;
  return n;
}

}  // namespace zarn
