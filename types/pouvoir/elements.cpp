/*
 * Reads the older model's elements from JSON and writes them back, both for requests and for the
 * stored rows. Each record type has a table of field names, a lire_valeur that sends a field's
 * rank to its member, and a champs_json that writes the same names. A request's Element goes
 * through "genre" first, which picks the record type to read. A row goes out through
 * donnees_element, which blanks the ids kept in columns, and comes back through the *_depuis_ligne
 * functions, which put them in again.
 */
#include "types/pouvoir/elements.hpp"

namespace zarn {

namespace {

using json::JsonOrdonne;
using json::Lu;

// A name's position is the rang that the switch in lire_valeur receives, and also its place in the
// array form, so reordering this table means reordering the cases and changes what positional
// input means.
constexpr std::array<std::string_view, 4> CHAMPS_BRANCHE{"id", "systeme_id", "nom", "description"};
constexpr json::FormeEnregistrement FORME_BRANCHE{"Branche", CHAMPS_BRANCHE, 0b111};

constexpr std::array<std::string_view, 10> CHAMPS_TECHNIQUE{"id",   "systeme_id", "branche_id", "nom",    "effet",
                                                            "cout", "limite",     "palier",     "vue_au", "decide_au"};
constexpr json::FormeEnregistrement FORME_TECHNIQUE{"Technique", CHAMPS_TECHNIQUE, 0b1011};

constexpr std::array<std::string_view, 4> CHAMPS_REGLE{"id", "systeme_id", "texte", "sorte"};
constexpr json::FormeEnregistrement FORME_REGLE{"Regle", CHAMPS_REGLE, 0b111};

constexpr std::array<std::string_view, 3> CHAMPS_MONTEE{"chapitre", "palier", "raison"};
constexpr json::FormeEnregistrement FORME_MONTEE{"Montee", CHAMPS_MONTEE, 0b10};

constexpr std::array<std::string_view, 7> CHAMPS_UTILISATEUR{"id",     "systeme_id", "fiche_id",  "branche_id",
                                                             "palier", "montees",    "techniques"};
constexpr json::FormeEnregistrement FORME_UTILISATEUR{"Utilisateur", CHAMPS_UTILISATEUR, 0b111};

// Kept in the same order as LECTEURS in the Element reader, which is indexed by the position found
// here.
constexpr std::array<std::string_view, 4> GENRES_ELEMENT{"branche", "technique", "utilisateur", "regle"};

// A text or a one-key object as any enumeration, or a number: 0 interdit, 1 exception, any
// larger one loi.
Lu lire_sorte_regle(const JsonOrdonne& v, SorteRegle& sorte) {
  if (v.is_number_unsigned() || v.is_number_integer()) {
    std::uint64_t n = 0;
    TRY(json::lire_valeur(v, n));
    sorte = n == 0 ? SorteRegle::Interdit : n == 1 ? SorteRegle::Exception : SorteRegle::Loi;
    return {};
  }
  // A fractional number also ends up here: 1.0 is not an integer to the JSON library, so it does
  // not take the branch that gives Exception.
  return json::lire_cle_souple(v, sorte);
}

// emplace replaces the variant's content before anything is read, so after a refusal the element
// holds a new R, perhaps partly filled, and not its earlier value.
template <class R>
Lu lire_genre(const JsonOrdonne& valeur, Element& element) {
  return lire_valeur(valeur, element.emplace<R>());
}

// The reason for a refusal is dropped here: the caller gets a default record and cannot tell
// unreadable text from a record that was stored empty.
template <class R>
R depuis_texte(std::string_view donnees) {
  return json::lire_texte_en<R>(donnees).value_or(R{});
}

}  // namespace

Lu lire_valeur(const JsonOrdonne& valeur, Branche& b) {
  return json::lire_enregistrement(valeur, FORME_BRANCHE, [&](std::size_t rang, const JsonOrdonne& v) -> Lu {
    switch (rang) {
      case 0: return json::lire_valeur(v, b.id);
      case 1: return json::lire_valeur(v, b.systeme_id);
      case 2: return json::lire_valeur(v, b.nom);
      default: return json::lire_valeur(v, b.description);
    }
  });
}

// Ranks 0 to 8 have their own case and default takes rank 9, decide_au. A name appended to
// CHAMPS_TECHNIQUE without a new case would also fall into default and overwrite decide_au.
Lu lire_valeur(const JsonOrdonne& valeur, Technique& t) {
  return json::lire_enregistrement(valeur, FORME_TECHNIQUE, [&](std::size_t rang, const JsonOrdonne& v) -> Lu {
    switch (rang) {
      case 0: return json::lire_valeur(v, t.id);
      case 1: return json::lire_valeur(v, t.systeme_id);
      case 2: return json::lire_valeur(v, t.branche_id);
      case 3: return json::lire_valeur(v, t.nom);
      case 4: return json::lire_valeur(v, t.effet);
      case 5: return json::lire_valeur(v, t.cout);
      case 6: return json::lire_valeur(v, t.limite);
      case 7: return json::lire_valeur(v, t.palier);
      case 8: return json::lire_valeur(v, t.vue_au);
      default: return json::lire_valeur(v, t.decide_au);
    }
  });
}

Lu lire_valeur(const JsonOrdonne& valeur, Regle& r) {
  return json::lire_enregistrement(valeur, FORME_REGLE, [&](std::size_t rang, const JsonOrdonne& v) -> Lu {
    switch (rang) {
      case 0: return json::lire_valeur(v, r.id);
      case 1: return json::lire_valeur(v, r.systeme_id);
      case 2: return json::lire_valeur(v, r.texte);
      // Goes through lire_sorte_regle and not the general reader, so that a number is accepted as
      // well as a key.
      default: return lire_sorte_regle(v, r.sorte);
    }
  });
}

Lu lire_valeur(const JsonOrdonne& valeur, Montee& m) {
  return json::lire_enregistrement(valeur, FORME_MONTEE, [&](std::size_t rang, const JsonOrdonne& v) -> Lu {
    switch (rang) {
      case 0: return json::lire_valeur(v, m.chapitre);
      case 1: return json::lire_valeur(v, m.palier);
      default: return json::lire_valeur(v, m.raison);
    }
  });
}

Lu lire_valeur(const JsonOrdonne& valeur, Utilisateur& u) {
  return json::lire_enregistrement(valeur, FORME_UTILISATEUR, [&](std::size_t rang, const JsonOrdonne& v) -> Lu {
    switch (rang) {
      case 0: return json::lire_valeur(v, u.id);
      case 1: return json::lire_valeur(v, u.systeme_id);
      case 2: return json::lire_valeur(v, u.fiche_id);
      case 3: return json::lire_valeur(v, u.branche_id);
      case 4: return json::lire_valeur(v, u.palier);
      // Each rise is read by the Montee overload above, so a change to its fields also changes
      // which users can be read.
      case 5: return json::lire_valeur(v, u.montees);
      default: return json::lire_valeur(v, u.techniques);
    }
  });
}

Lu lire_valeur(const JsonOrdonne& valeur, Element& element) {
  using Lecteur = Lu (*)(const JsonOrdonne&, Element&);
  // "utilisateur" is found at position 2 of GENRES_ELEMENT and so calls lire_genre<Utilisateur>; a
  // new kind needs an entry at the same position in both arrays.
  constexpr std::array<Lecteur, 4> LECTEURS{lire_genre<Branche>, lire_genre<Technique>, lire_genre<Utilisateur>,
                                            lire_genre<Regle>};
  const auto par_nom = [&](const JsonOrdonne& genre, const JsonOrdonne& record) -> Lu {
    if (!genre.is_string()) return json::refus_type(genre, "a string");
    const auto& nom = genre.get_ref<const std::string&>();
    for (std::size_t i = 0; i < GENRES_ELEMENT.size(); ++i)
      if (nom == GENRES_ELEMENT[i]) return LECTEURS[i](record, element);
    return tl::unexpected(json::detail::refus_variante(nom, GENRES_ELEMENT));
  };
  // The array form: the kind's name, then its record's values in field order.
  if (valeur.is_array()) {
    if (valeur.empty()) return tl::unexpected(std::string("missing field `genre`"));
    // For ["regle", 5, 2, "x", "loi"] the name is "regle" and the copied remainder [5, 2, "x",
    // "loi"] fills id, systeme_id, texte and sorte in that order. With the name alone the
    // remainder is an empty array.
    return par_nom(valeur[0], JsonOrdonne(valeur.begin() + 1, valeur.end()));
  }
  if (!valeur.is_object()) return json::refus_type(valeur, "internally tagged enum Element");
  const JsonOrdonne* genre = nullptr;
  // The loop goes on after the first match, so that a second "genre" is refused and does not
  // silently lose to the first. The key may stand anywhere in the object.
  for (auto it = valeur.begin(); it != valeur.end(); ++it) {
    if (it.key() != "genre") continue;
    if (genre) return tl::unexpected(std::string("duplicate field `genre`"));
    genre = &it.value();
  }
  if (!genre) return tl::unexpected(std::string("missing field `genre`"));
  // The other keys are the record's; "genre" is none of its fields, so its reader skips it.
  return par_nom(*genre, valeur);
}

Branche branche_depuis_ligne(std::int64_t id, std::int64_t systeme_id, std::string_view donnees) {
  auto b = depuis_texte<Branche>(donnees);
  b.id = id;
  b.systeme_id = systeme_id;
  return b;
}

Technique technique_depuis_ligne(std::int64_t id, std::int64_t systeme_id, std::string_view donnees) {
  auto t = depuis_texte<Technique>(donnees);
  t.id = id;
  t.systeme_id = systeme_id;
  return t;
}

Regle regle_depuis_ligne(std::int64_t id, std::int64_t systeme_id, std::string_view donnees) {
  auto r = depuis_texte<Regle>(donnees);
  r.id = id;
  r.systeme_id = systeme_id;
  return r;
}

// fiche_id is a column too, hence the extra argument. branche_id, the tier, the rises and the
// technique ids have no column here and come from donnees alone.
Utilisateur utilisateur_depuis_ligne(std::int64_t id, std::int64_t systeme_id, std::int64_t fiche_id,
                                     std::string_view donnees) {
  auto u = depuis_texte<Utilisateur>(donnees);
  u.id = id;
  u.systeme_id = systeme_id;
  u.fiche_id = fiche_id;
  return u;
}

// The keys must stay spelled as in CHAMPS_BRANCHE: donnees_element stores this object and
// branche_depuis_ligne reads it back. The same pairing holds for the other records below.
void champs_json(EcrivainJson& e, const Branche& b) {
  e("id", b.id);
  e("systeme_id", b.systeme_id);
  e("nom", b.nom);
  e("description", b.description);
}

void champs_json(EcrivainJson& e, const Technique& t) {
  e("id", t.id);
  e("systeme_id", t.systeme_id);
  e("branche_id", t.branche_id);
  e("nom", t.nom);
  e("effet", t.effet);
  e("cout", t.cout);
  e("limite", t.limite);
  e("palier", t.palier);
  e("vue_au", t.vue_au);
  e("decide_au", t.decide_au);
}

void champs_json(EcrivainJson& e, const Regle& r) {
  e("id", r.id);
  e("systeme_id", r.systeme_id);
  e("texte", r.texte);
  e("sorte", r.sorte);
}

void champs_json(EcrivainJson& e, const Montee& m) {
  e("chapitre", m.chapitre);
  e("palier", m.palier);
  e("raison", m.raison);
}

void champs_json(EcrivainJson& e, const Utilisateur& u) {
  e("id", u.id);
  e("systeme_id", u.systeme_id);
  e("fiche_id", u.fiche_id);
  e("branche_id", u.branche_id);
  e("palier", u.palier);
  e("montees", u.montees);
  e("techniques", u.techniques);
}

std::string donnees_element(const Element& element) {
  return std::visit(
      [](auto e) {
        // A user with id 7, systeme_id 3 and fiche_id 12 is stored with all three at 0, so records
        // that differ only in those ids give the same text. branche_id and the ids in techniques
        // keep their values.
        e.id = 0;
        e.systeme_id = 0;
        // Only Utilisateur has a fiche_id; a plain if would not compile for the other three types.
        if constexpr (std::is_same_v<decltype(e), Utilisateur>) e.fiche_id = 0;
        return texte_json(e);
      },
      element);
}

}  // namespace zarn
