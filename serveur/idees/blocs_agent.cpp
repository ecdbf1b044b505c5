/*
 * Reads a tagged block from JSON into a BlocAgent and writes blocks back as JSON. Reading splits
 * the tag from the fields, lets the tag choose a field table, and hands each value to a callback
 * that stores it by its rank in that table. A schema block repeats the same steps one level down,
 * with its own tag "forme". The champs_json overloads write the same field names from the same
 * choice of case, so a change to a kind or a form has to be made on both sides.
 */
#include "serveur/idees/blocs_agent.hpp"

#include "types/enregistrement.hpp"

namespace zarn {

namespace {

using json::FormeEnregistrement;
using json::JsonOrdonne;
using json::Lu;

// Order matters in these tables: a field's index is the rank its callback receives. In
// CHAMPS_POINT "texte" is rank 0 and "regle" rank 1, so swapping them without changing the
// callback would store each value in the other member.
constexpr std::array<std::string_view, 1> CHAMPS_TEXTE{"texte"};
constexpr std::array<std::string_view, 2> CHAMPS_POINT{"texte", "regle"};
constexpr std::array<std::string_view, 1> CHAMPS_SCHEMA{"schema"};
constexpr std::array<std::string_view, 1> CHAMPS_ETAPES{"etapes"};
constexpr std::array<std::string_view, 2> CHAMPS_LIENS{"noeuds", "liens"};
constexpr std::array<std::string_view, 1> CHAMPS_COMPARAISON{"colonnes"};
constexpr std::array<std::string_view, 2> CHAMPS_AVANT_APRES{"avant", "apres"};
constexpr std::array<std::string_view, 2> CHAMPS_COLONNE{"titre", "points"};
constexpr std::array<std::string_view, 3> CHAMPS_LIEN{"de", "vers", "nature"};

// Every field of these records is required.
constexpr std::uint64_t tous(std::size_t n) { return (std::uint64_t{1} << n) - 1; }

Lu illisible() { return tl::unexpected(std::string("illisible")); }

// The tag and the value that holds the fields: the object itself (the tag is not one of its
// fields, so the reader skips it), or the array's elements after the tag. The tag must be
// given once.
struct Etiquetee {
  JsonOrdonne etiquette;
  JsonOrdonne champs;
};
std::optional<Etiquetee> separer(const JsonOrdonne& valeur, std::string_view cle_tag) {
  if (valeur.is_object()) {
    const JsonOrdonne* tag = nullptr;
    // Goes through every entry instead of stopping at the first match, because a second tag has to
    // be noticed and makes the value unreadable.
    for (auto it = valeur.begin(); it != valeur.end(); ++it) {
      if (it.key() != cle_tag) continue;
      if (tag) return std::nullopt;
      tag = &it.value();
    }
    if (!tag) return std::nullopt;
    return Etiquetee{*tag, valeur};
  }
  if (valeur.is_array() && !valeur.empty()) {
    // With [t, "a", "b"] the tag is t and the rest is ["a", "b"], so "a" takes rank 0. An array
    // holding only the tag leaves an empty rest, and the required fields are then missing.
    JsonOrdonne reste = JsonOrdonne::array();
    for (std::size_t i = 1; i < valeur.size(); ++i) reste.push_back(valeur[i]);
    return Etiquetee{valeur[0], std::move(reste)};
  }
  return std::nullopt;
}

Lu lire_colonne(const JsonOrdonne& v, ColonneSchema& c) {
  static constexpr FormeEnregistrement forme{"Colonne", CHAMPS_COLONNE, tous(2)};
  return json::lire_enregistrement(v, forme, [&](std::size_t rang, const JsonOrdonne& x) -> Lu {
    return rang == 0 ? json::lire_valeur(x, c.titre) : json::lire_valeur(x, c.points);
  });
}

Lu lire_lien(const JsonOrdonne& v, LienSchema& l) {
  static constexpr FormeEnregistrement forme{"Lien", CHAMPS_LIEN, tous(3)};
  return json::lire_enregistrement(v, forme, [&](std::size_t rang, const JsonOrdonne& x) -> Lu {
    switch (rang) {
      case 0: return json::lire_valeur(x, l.de);
      case 1: return json::lire_valeur(x, l.vers);
      // Rank 2, the last of the three names in CHAMPS_LIEN.
      default: return json::lire_valeur(x, l.nature);
    }
  });
}

// A form's name, or its position in the table as a non-negative integer.
std::optional<FormeSchema> lire_forme(const JsonOrdonne& v) {
  if (v.is_string()) return valeur_de_cle<FormeSchema>(v.get_ref<const std::string&>());
  // The bound is checked before the cast, so a position equal to the table's size is refused, as
  // are negative numbers and fractions. The cast relies on the enumerators being numbered from 0
  // in table order.
  if (v.is_number_unsigned() && v.get<std::uint64_t>() < TableCles<FormeSchema>::cles.size())
    return static_cast<FormeSchema>(v.get<std::uint64_t>());
  return std::nullopt;
}

Lu lire_schema(const JsonOrdonne& v, SchemaBloc& s) {
  auto parts = separer(v, "forme");
  if (!parts) return illisible();
  const auto forme = lire_forme(parts->etiquette);
  if (!forme) return illisible();
  // Set before the fields are read, so a later failure leaves s half filled; lire_bloc_agent then
  // drops the whole block.
  s.forme = *forme;
  // The form is built at each call because the field table depends on the tag; the mask follows
  // the table's size, 1 for one field and 3 for two.
  const auto lire = [&](std::span<const std::string_view> champs, auto&& lire_champ) {
    const FormeEnregistrement f{"Schema", champs, tous(champs.size())};
    return json::lire_enregistrement(parts->champs, f, lire_champ);
  };
  switch (s.forme) {
    case FormeSchema::Etapes:
      return lire(CHAMPS_ETAPES, [&](std::size_t, const JsonOrdonne& x) { return json::lire_valeur(x, s.etapes); });
    case FormeSchema::Liens:
      return lire(CHAMPS_LIENS, [&](std::size_t rang, const JsonOrdonne& x) -> Lu {
        if (rang == 0) return json::lire_valeur(x, s.noeuds);
        return json::lire_liste(x, s.liens, lire_lien);
      });
    case FormeSchema::Comparaison:
      return lire(CHAMPS_COMPARAISON,
                  [&](std::size_t, const JsonOrdonne& x) { return json::lire_liste(x, s.colonnes, lire_colonne); });
    case FormeSchema::AvantApres:
      return lire(CHAMPS_AVANT_APRES, [&](std::size_t rang, const JsonOrdonne& x) {
        // Both members share one type, so the conditional yields the member itself and the value
        // is read straight into it.
        return json::lire_valeur(x, rang == 0 ? s.avant : s.apres);
      });
  }
  // Reached only if s.forme holds none of the enumerators handled above.
  return illisible();
}

}  // namespace

// Gives a complete block or nothing. Unlike "forme", the tag here must be a string; a position is
// refused.
std::optional<BlocAgent> lire_bloc_agent(const JsonOrdonne& valeur) {
  auto parts = separer(valeur, "type");
  if (!parts || !parts->etiquette.is_string()) return std::nullopt;
  const auto sorte = valeur_de_cle<SorteBloc>(parts->etiquette.get_ref<const std::string&>());
  if (!sorte) return std::nullopt;
  BlocAgent b;
  b.sorte = *sorte;
  Lu lu;
  switch (b.sorte) {
    case SorteBloc::PointARegarder: {
      static constexpr FormeEnregistrement forme{"BlocAgent", CHAMPS_POINT, tous(2)};
      lu = json::lire_enregistrement(parts->champs, forme, [&](std::size_t rang, const JsonOrdonne& x) {
        return json::lire_valeur(x, rang == 0 ? b.texte : b.regle);
      });
      break;
    }
    case SorteBloc::Schema: {
      static constexpr FormeEnregistrement forme{"BlocAgent", CHAMPS_SCHEMA, tous(1)};
      lu = json::lire_enregistrement(parts->champs, forme,
                                     [&](std::size_t, const JsonOrdonne& x) { return lire_schema(x, b.schema); });
      break;
    }
    // The remaining kinds carry only a text. A new kind with other fields would land here without
    // a compile error, so it needs its own case here and in champs_json.
    default: {
      static constexpr FormeEnregistrement forme{"BlocAgent", CHAMPS_TEXTE, tous(1)};
      lu = json::lire_enregistrement(parts->champs, forme,
                                     [&](std::size_t, const JsonOrdonne& x) { return json::lire_valeur(x, b.texte); });
      break;
    }
  }
  // The reason held in lu is dropped here: callers learn only that the block could not be read.
  if (!lu) return std::nullopt;
  return b;
}

void champs_json(EcrivainJson& e, const ColonneSchema& c) {
  e("titre", c.titre);
  e("points", c.points);
}

void champs_json(EcrivainJson& e, const LienSchema& l) {
  e("de", l.de);
  e("vers", l.vers);
  e("nature", l.nature);
}

// Writes the tag and then only the fields of the current form; members belonging to other forms
// are left out even if they hold values.
void champs_json(EcrivainJson& e, const SchemaBloc& s) {
  e("forme", s.forme);
  switch (s.forme) {
    case FormeSchema::Etapes: e("etapes", s.etapes); break;
    case FormeSchema::Liens:
      e("noeuds", s.noeuds);
      e("liens", s.liens);
      break;
    case FormeSchema::Comparaison: e("colonnes", s.colonnes); break;
    case FormeSchema::AvantApres:
      e("avant", s.avant);
      e("apres", s.apres);
      break;
  }
}

// Same split as lire_bloc_agent, default case included, so the names written for each kind are the
// ones its reader requires.
void champs_json(EcrivainJson& e, const BlocAgent& b) {
  e("type", b.sorte);
  switch (b.sorte) {
    case SorteBloc::Schema: e("schema", b.schema); break;
    case SorteBloc::PointARegarder:
      e("texte", b.texte);
      e("regle", b.regle);
      break;
    default: e("texte", b.texte); break;
  }
}

}  // namespace zarn
