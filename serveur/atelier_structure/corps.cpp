// The request bodies of the structure workshop.
#include "serveur/atelier_structure/ecritures.hpp"
#include "types/json_champs.hpp"

namespace zarn {

namespace {

// Turns JSON bodies into the records that the structure workshop saves. Each reader names its keys
// to a json::Champs, pulls the fields through it, and ends with fin, which returns either the
// record or the text of an error. An identifier of 0, also the default when the key is absent,
// marks a creation; any other value makes lire_version require the version, so the identifier must
// be read before that call. Texts are taken as sent, and cleaning them is left to the saving code,
// as enregistrer_echange does.
tl::expected<Apparition, std::string> apparition_depuis_json(const json::Json& corps) {
  json::Champs c(corps, {"scene_id", "sens"});
  Apparition a;
  a.scene_id = c.entier_ou<std::int64_t>("scene_id", 0);
  a.sens = c.texte_ou("sens");
  return c.fin(std::move(a));
}

// The version of the record the screen read: required for a change of one (`requise`), which the
// screen sends whole; a creation has none to name.
template <class R>
void lire_version(json::Champs& c, R& r, bool requise) {
  // A JSON null counts as absent. With id 5, a null version is refused; with id 0 it passes and
  // the field keeps its default. A version sent with a creation is still read.
  const json::Json* v = c.brut("version");
  if (v && !v->is_null())
    r.version = c.texte("version");
  else if (requise)
    c.refuser("champ « version » manquant");
}

}  // namespace

tl::expected<LieuDrame, std::string> lieu_depuis_json(const json::Json& corps) {
  json::Champs c(corps, {"id", "nom", "role", "reflet", "changement", "lore_id", "lore_nom", "version"});
  LieuDrame l;
  l.id = c.entier_ou<std::int64_t>("id", 0);
  l.nom = c.texte_ou("nom");
  l.role = c.texte_ou("role");
  l.reflet = c.texte_ou("reflet");
  l.changement = c.texte_ou("changement");
  // Optional rather than defaulting to 0, so that "no link" stays distinct from an identifier.
  l.lore_id = c.entier_optionnel<std::int64_t>("lore_id");
  l.lore_nom = c.texte_ou("lore_nom");
  lire_version(c, l, l.id != 0);
  return c.fin(std::move(l));
}

tl::expected<Symbole, std::string> symbole_depuis_json(const json::Json& corps) {
  json::Champs c(corps, {"id", "nom", "debut", "fin", "apparitions", "version"});
  Symbole s;
  s.id = c.entier_ou<std::int64_t>("id", 0);
  s.nom = c.texte_ou("nom");
  s.debut = c.texte_ou("debut");
  s.fin = c.texte_ou("fin");
  // Without the key the list stays empty. A value that is present but not an array, null included,
  // is refused.
  if (const json::Json* liste = c.brut("apparitions")) {
    if (!liste->is_array()) {
      c.refuser("« apparitions » doit être une liste");
    } else {
      for (const auto& element : *liste) {
        auto a = apparition_depuis_json(element);
        if (!a) {
          // The first bad element ends the loop, and its error is passed on under the name of the
          // list. The elements already added do not get out, since fin then returns the error.
          c.refuser("apparitions : " + a.error());
          break;
        }
        s.apparitions.push_back(std::move(*a));
      }
    }
  }
  lire_version(c, s, s.id != 0);
  return c.fin(std::move(s));
}

tl::expected<Revelation, std::string> revelation_depuis_json(const json::Json& corps) {
  json::Champs c(corps, {"id", "texte", "genre", "chapitre_id", "force", "version"});
  Revelation r;
  r.id = c.entier_ou<std::int64_t>("id", 0);
  r.texte = c.texte_ou("texte");
  r.genre = c.cle_de_ou("genre", GenreRevelation::Revelation);
  r.chapitre_id = c.entier_optionnel<std::int64_t>("chapitre_id");
  // Held in eight signed bits, so the field itself can carry only -128 to 127.
  r.force = c.entier_ou<std::int8_t>("force", 0);
  lire_version(c, r, r.id != 0);
  return c.fin(std::move(r));
}

tl::expected<Voix, std::string> voix_depuis_json(const json::Json& corps) {
  json::Champs c(corps, {"fiche_id", "nom", "maniere", "mots", "tics", "jamais", "version"});
  Voix v;
  v.fiche_id = c.entier_ou<std::int64_t>("fiche_id", 0);
  v.nom = c.texte_ou("nom");
  v.maniere = c.texte_ou("maniere");
  v.mots = c.texte_ou("mots");
  v.tics = c.texte_ou("tics");
  v.jamais = c.texte_ou("jamais");
  // A voice is identified by its sheet, so naming a sheet is what makes the version compulsory.
  lire_version(c, v, v.fiche_id != 0);
  return c.fin(std::move(v));
}

tl::expected<Echange, std::string> echange_depuis_json(const json::Json& corps) {
  json::Champs c(corps, {"id", "titre", "scene_id", "dit", "veut", "cache", "entend", "version"});
  Echange e;
  e.id = c.entier_ou<std::int64_t>("id", 0);
  e.titre = c.texte_ou("titre");
  // When this is left empty, enregistrer_echange skips its check that the scene belongs to the
  // project.
  e.scene_id = c.entier_optionnel<std::int64_t>("scene_id");
  e.dit = c.texte_ou("dit");
  e.veut = c.texte_ou("veut");
  e.cache = c.texte_ou("cache");
  e.entend = c.texte_ou("entend");
  lire_version(c, e, e.id != 0);
  return c.fin(std::move(e));
}

}  // namespace zarn
