// The request bodies of the structure workshop.
#include "serveur/atelier_structure/ecritures.hpp"
#include "types/json_champs.hpp"

namespace zarn {

namespace {

tl::expected<Apparition, std::string> apparition_depuis_json(const json::Json& corps) {
  json::Champs c(corps, {"scene_id", "sens"});
  Apparition a;
  a.scene_id = c.entier_ou<std::int64_t>("scene_id", 0);
  a.sens = c.texte_ou("sens");
  return c.fin(std::move(a));
}

}  // namespace

tl::expected<LieuDrame, std::string> lieu_depuis_json(const json::Json& corps) {
  json::Champs c(corps, {"id", "nom", "role", "reflet", "changement", "lore_id", "lore_nom"});
  LieuDrame l;
  l.id = c.entier_ou<std::int64_t>("id", 0);
  l.nom = c.texte_ou("nom");
  l.role = c.texte_ou("role");
  l.reflet = c.texte_ou("reflet");
  l.changement = c.texte_ou("changement");
  l.lore_id = c.entier_optionnel<std::int64_t>("lore_id");
  l.lore_nom = c.texte_ou("lore_nom");
  return c.fin(std::move(l));
}

tl::expected<Symbole, std::string> symbole_depuis_json(const json::Json& corps) {
  json::Champs c(corps, {"id", "nom", "debut", "fin", "apparitions"});
  Symbole s;
  s.id = c.entier_ou<std::int64_t>("id", 0);
  s.nom = c.texte_ou("nom");
  s.debut = c.texte_ou("debut");
  s.fin = c.texte_ou("fin");
  if (const json::Json* liste = c.brut("apparitions")) {
    if (!liste->is_array()) {
      c.refuser("« apparitions » doit être une liste");
    } else {
      for (const auto& element : *liste) {
        auto a = apparition_depuis_json(element);
        if (!a) {
          c.refuser("apparitions : " + a.error());
          break;
        }
        s.apparitions.push_back(std::move(*a));
      }
    }
  }
  return c.fin(std::move(s));
}

tl::expected<Revelation, std::string> revelation_depuis_json(const json::Json& corps) {
  json::Champs c(corps, {"id", "texte", "genre", "chapitre_id", "force"});
  Revelation r;
  r.id = c.entier_ou<std::int64_t>("id", 0);
  r.texte = c.texte_ou("texte");
  r.genre = c.cle_de_ou("genre", GenreRevelation::Revelation);
  r.chapitre_id = c.entier_optionnel<std::int64_t>("chapitre_id");
  r.force = c.entier_ou<std::int8_t>("force", 0);
  return c.fin(std::move(r));
}

tl::expected<Voix, std::string> voix_depuis_json(const json::Json& corps) {
  json::Champs c(corps, {"fiche_id", "nom", "maniere", "mots", "tics", "jamais"});
  Voix v;
  v.fiche_id = c.entier_ou<std::int64_t>("fiche_id", 0);
  v.nom = c.texte_ou("nom");
  v.maniere = c.texte_ou("maniere");
  v.mots = c.texte_ou("mots");
  v.tics = c.texte_ou("tics");
  v.jamais = c.texte_ou("jamais");
  return c.fin(std::move(v));
}

tl::expected<Echange, std::string> echange_depuis_json(const json::Json& corps) {
  json::Champs c(corps, {"id", "titre", "scene_id", "dit", "veut", "cache", "entend"});
  Echange e;
  e.id = c.entier_ou<std::int64_t>("id", 0);
  e.titre = c.texte_ou("titre");
  e.scene_id = c.entier_optionnel<std::int64_t>("scene_id");
  e.dit = c.texte_ou("dit");
  e.veut = c.texte_ou("veut");
  e.cache = c.texte_ou("cache");
  e.entend = c.texte_ou("entend");
  return c.fin(std::move(e));
}

}  // namespace zarn
