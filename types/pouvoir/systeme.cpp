/*
 * Converts Systeme, Palier and Vision to and from their stored JSON and rewrites stored emblems
 * whose picture changes when cleaned. Each record reader gives json::lire_enregistrement a table
 * of key names and a function that receives a key's position in that table, so the tables and the
 * switches must keep the same order. The champs_json functions write the same keys back.
 * lire_systeme_json reports a text that does not read, while systeme_depuis_ligne and
 * vision_depuis_texte replace it with the default record.
 */
#include "types/pouvoir/systeme.hpp"

namespace zarn {

namespace {

using json::JsonOrdonne;
using json::Lu;

// The position of a name is the rank the reader switches on: the prose keys take 7 to 15, in the
// order of textes, and the keys after them 16 to 19.
constexpr std::array<std::string_view, 20> CHAMPS_SYSTEME{
    "id",    "nom",  "nature",  "durete", "acces",       "couleur", "schema",     "resume",  "source",  "canal",
    "effet", "cout", "limites", "contre", "progression", "impact",  "guide_fini", "paliers", "lore_id", "embleme"};
constexpr json::FormeEnregistrement FORME_SYSTEME{"Systeme", CHAMPS_SYSTEME, 0b11};

constexpr std::array<std::string_view, 2> CHAMPS_PALIER{"nom", "condition"};
constexpr json::FormeEnregistrement FORME_PALIER{"Palier", CHAMPS_PALIER, 0b1};

constexpr std::array<std::string_view, 5> CHAMPS_VISION{"relation", "role", "theme", "ton", "fini"};
constexpr json::FormeEnregistrement FORME_VISION{"Vision", CHAMPS_VISION, 0};

// The nine prose texts, in field order from `resume`.
template <class S>
auto textes(S& s) {
  return std::array{&s.resume,  &s.source, &s.canal,       &s.effet, &s.cout,
                    &s.limites, &s.contre, &s.progression, &s.impact};
}

// Unlike the lenient readers, a text that is no key is an error here, with a message built from
// the keys of the enumeration.
template <EnumerationCles E>
tl::expected<E, std::string> cle_exacte(std::string_view texte) {
  if (auto v = valeur_de_cle<E>(texte)) return *v;
  return tl::unexpected(json::detail::refus_variante(texte, TableCles<E>::cles));
}

}  // namespace

Lu lire_valeur(const JsonOrdonne& valeur, Palier& p) {
  return json::lire_enregistrement(valeur, FORME_PALIER, [&](std::size_t rang, const JsonOrdonne& v) {
    return json::lire_valeur(v, rang == 0 ? p.nom : p.condition);
  });
}

Lu lire_valeur(const JsonOrdonne& valeur, Systeme& s) {
  return json::lire_enregistrement(valeur, FORME_SYSTEME, [&](std::size_t rang, const JsonOrdonne& v) -> Lu {
    switch (rang) {
      case 0: return json::lire_valeur(v, s.id);
      case 1: return json::lire_valeur(v, s.nom);
      case 2: return json::lire_cle_souple(v, s.nature);
      case 3: return json::lire_cle_souple(v, s.durete);
      case 4:
        return json::lire_liste(v, s.acces, [](const JsonOrdonne& e, Acces& a) { return json::lire_cle_souple(e, a); });
      case 5: return json::lire_valeur(v, s.couleur);
      case 6: return json::lire_cle_souple(v, s.schema);
      case 16: return json::lire_valeur(v, s.guide_fini);
      case 17: return json::lire_valeur(v, s.paliers);
      case 18: return json::lire_valeur(v, s.lore_id);
      case 19: return lire_valeur(v, s.embleme);
      // Rank 11 is cout and gives index 4, the fifth pointer of textes. A key added after embleme
      // needs its own case, since it would land here with an index beyond the nine pointers.
      default: return json::lire_valeur(v, *textes(s)[rang - 7]);
    }
  });
}

Lu lire_valeur(const JsonOrdonne& valeur, Vision& vision) {
  return json::lire_enregistrement(valeur, FORME_VISION, [&](std::size_t rang, const JsonOrdonne& v) -> Lu {
    switch (rang) {
      case 0: return json::lire_cle_souple(v, vision.relation);
      case 1: return json::lire_valeur(v, vision.role);
      case 2: return json::lire_valeur(v, vision.theme);
      case 3: return json::lire_valeur(v, vision.ton);
      default: return json::lire_valeur(v, vision.fini);
    }
  });
}

tl::expected<Systeme, std::string> lire_systeme_json(std::string_view texte) {
  return json::lire_texte_en<Systeme>(texte);
}

Systeme systeme_depuis_ligne(std::int64_t id, std::string_view nom, std::string_view donnees) {
  Systeme s = lire_systeme_json(donnees).value_or(Systeme{});
  // Set after the read so that they replace the id and name held in the text, or the empty ones of
  // the default record.
  s.id = id;
  s.nom = std::string(nom);
  // Brings the colour into 0 to 5, so a stored 7 becomes 1.
  s.couleur = static_cast<std::uint8_t>(s.couleur % 6);
  return s;
}

Vision vision_depuis_texte(std::string_view donnees) { return json::lire_texte_en<Vision>(donnees).value_or(Vision{}); }

void champs_json(EcrivainJson& e, const Palier& p) {
  e("nom", p.nom);
  e("condition", p.condition);
}

// The names must match CHAMPS_SYSTEME, or a saved system would not read back the same.
void champs_json(EcrivainJson& e, const Systeme& sys) {
  e("id", sys.id);
  e("nom", sys.nom);
  e("nature", sys.nature);
  e("durete", sys.durete);
  e("acces", sys.acces);
  e("couleur", sys.couleur);
  e("schema", sys.schema);
  e("resume", sys.resume);
  e("source", sys.source);
  e("canal", sys.canal);
  e("effet", sys.effet);
  e("cout", sys.cout);
  e("limites", sys.limites);
  e("contre", sys.contre);
  e("progression", sys.progression);
  e("impact", sys.impact);
  e("guide_fini", sys.guide_fini);
  e("paliers", sys.paliers);
  e("lore_id", sys.lore_id);
  e("embleme", sys.embleme);
}

std::string ecrire_systeme_json(const Systeme& systeme) { return texte_json(systeme); }

std::optional<std::string> systeme_stocke_nettoye(std::string_view donnees) {
  auto systeme = lire_systeme_json(donnees);
  if (!systeme) return std::nullopt;
  Embleme propre = nettoyer_embleme(systeme->embleme);
  // The picture alone decides whether to rewrite: other differences in the cleaned emblem count
  // only once the picture has changed, and then the whole cleaned emblem is stored.
  if (propre.image == systeme->embleme.image) return std::nullopt;
  systeme->embleme = std::move(propre);
  return ecrire_systeme_json(*systeme);
}

// A system keeps its emblem inside its record, so the whole record is read and written; the two
// other columns go straight to the emblem's own cleaning. The pairs match COLONNES_EMBLEMES, and a
// new column must go in both.
std::optional<std::string> texte_embleme_nettoye(std::string_view table, std::string_view colonne,
                                                 std::string_view texte) {
  if (table == "pouvoir_systeme" && colonne == "donnees") return systeme_stocke_nettoye(texte);
  if ((table == "pouvoir_rubrique" || table == "pouvoir_fiche") && colonne == "embleme")
    return embleme_stocke_nettoye(texte);
  return std::nullopt;
}

void champs_json(EcrivainJson& e, const Vision& v) {
  e("relation", v.relation);
  e("role", v.role);
  e("theme", v.theme);
  e("ton", v.ton);
  e("fini", v.fini);
}

std::string ecrire_vision_json(const Vision& vision) { return texte_json(vision); }

NatureSysteme lire_nature(std::string_view texte) {
  return valeur_de_cle<NatureSysteme>(texte).value_or(NatureSysteme::Autre);
}

tl::expected<CadreEmbleme, std::string> lire_cadre(std::string_view texte) { return cle_exacte<CadreEmbleme>(texte); }
tl::expected<ContourEmbleme, std::string> lire_contour(std::string_view texte) {
  return cle_exacte<ContourEmbleme>(texte);
}

}  // namespace zarn
