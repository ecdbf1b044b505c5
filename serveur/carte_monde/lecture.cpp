// Reading the world map: the one-pass reader (lecture_directe.cpp) reads the documents it is
// sure of; otherwise the JSON layer's strict reader builds the value (duplicate keys refused
// in the map's own objects, kept last inside values the map does not know), then each record
// is read field by field. Records are objects only; a missing optional field takes its default.
#include <limits>
#include <set>

#include "serveur/carte_monde/document.hpp"
#include "serveur/carte_monde/lecture.hpp"
#include "types/essai.hpp"
#include "types/json.hpp"
#include "types/json_champs.hpp"

namespace zarn::carte_monde {

namespace {

using json::Json;

// Where a value sits, built only when a refusal needs to name it.
struct Lieu {
  // A place points at the one around it, which lives on the stack of the calling reader. It is
  // valid only while that call runs, so it must not be stored or returned.
  const Lieu* parent = nullptr;
  // A view, not a copy: the keys handed to `champ` by these readers are string literals, which
  // outlive the place.
  std::string_view cle;
  std::size_t index = 0;
  // Index 0 is a real position, so a flag is needed: without it the first element of `zones` would
  // be named `zones` instead of `zones[0]`.
  bool est_index = false;

  Lieu champ(std::string_view c) const { return {this, c, 0, false}; }
  Lieu element(std::size_t i) const { return {this, {}, i, true}; }
  std::string texte() const {
    // Climbs to the root first, then adds one step at each return: `zones`, then `zones[3]`, then
    // `zones[3].points`, then `zones[3].points[0]`.
    std::string debut = parent ? parent->texte() : std::string();
    if (est_index) return debut + "[" + std::to_string(index) + "]";
    // The root has neither key nor index and adds nothing; `refus` recognises it by that empty
    // text and writes "document" instead.
    if (cle.empty()) return debut;
    return debut.empty() ? std::string(cle) : debut + "." + std::string(cle);
  }
};

template <class T>
using Lu = tl::expected<T, std::string>;

// Puts the place before the reason, for instance "`zones[3].couleur` : un entier de 0 à 255 est
// attendu".
tl::unexpected<std::string> refus(const Lieu& l, std::string_view quoi) {
  const auto ou = l.texte();
  return tl::unexpected((ou.empty() ? std::string("document") : "`" + ou + "`") + " : " + std::string(quoi));
}

Lu<double> flottant(const Json& v, const Lieu& l) {
  // Integers pass too, and are converted: 12 is read as 12.0. A null or a number written as text
  // is refused.
  if (!v.is_number()) return refus(l, "un nombre est attendu");
  return v.get<double>();
}

// Integers only: 3.0 and 1e2 are refused, as is anything beyond the signed 64-bit range.
Lu<std::optional<std::int64_t>> entier_ou_nul(const Json& v, const Lieu& l) {
  if (v.is_null()) return std::optional<std::int64_t>{};
  // The unsigned case must come first: `is_number_integer` is true for unsigned values as well,
  // and the signed read below would turn one beyond the signed range into a negative number.
  if (v.is_number_unsigned()) {
    const auto u = v.get<std::uint64_t>();
    // 9223372036854775807 is the last value accepted; 9223372036854775808 still fits the unsigned
    // type but is refused here.
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      return refus(l, "entier hors des 64 bits signés");
    return std::optional<std::int64_t>(static_cast<std::int64_t>(u));
  }
  // Only negative integers and "-0" reach this line, since the others were typed unsigned. An
  // integer too large for 64 bits was typed as a double and falls to the refusal below.
  if (v.is_number_integer()) return std::optional<std::int64_t>(v.get<std::int64_t>());
  return refus(l, "un entier ou null est attendu");
}

// Unlike `entier_ou_nul`, null is refused: the field is a plain byte with no empty state, so a
// writer must leave the key out to get the default.
Lu<std::uint8_t> octet(const Json& v, const Lieu& l) {
  if (v.is_number_unsigned() && v.get<std::uint64_t>() <= 255) return static_cast<std::uint8_t>(v.get<std::uint64_t>());
  // Lets "-0" through, which is typed as a signed zero; the other negative values fail the lower
  // bound.
  if (v.is_number_integer() && !v.is_number_unsigned() && v.get<std::int64_t>() >= 0 && v.get<std::int64_t>() <= 255)
    return static_cast<std::uint8_t>(v.get<std::int64_t>());
  return refus(l, "un entier de 0 à 255 est attendu");
}

Lu<std::string> texte(const Json& v, const Lieu& l) {
  if (!v.is_string()) return refus(l, "un texte est attendu");
  return v.get<std::string>();
}

// A key text, or an object of one member whose value is null ({} too inside a proposal).
template <class E>
Lu<E> valeur(const Json& v, const Lieu& l, bool objet_vide_permis = false) {
  // Points into `v` rather than copying the key, so it holds only as long as the JSON value does.
  const std::string* t = nullptr;
  if (v.is_string()) {
    t = &v.get_ref<const std::string&>();
  } else if (v.is_object() && v.size() == 1) {
    // {"k": null} is read exactly like "k". {"k": {}} is too, but only when the caller permits it,
    // and a second member makes the object fail the size test above.
    const auto& contenu = v.begin().value();
    if (contenu.is_null() || (objet_vide_permis && contenu.is_object() && contenu.empty())) t = &v.begin().key();
  }
  if (!t) return refus(l, std::string(Vocabulaire<E>::nom) + " attendu comme texte");
  if (auto e = valeur_de_cle<E>(*t)) return *e;
  // The list of accepted keys is put together only on this failing path, so that the message tells
  // the user what could have been written.
  std::string cles;
  for (auto c : Vocabulaire<E>::cles) cles += (cles.empty() ? "" : ", ") + std::string(c);
  return refus(l, std::string(Vocabulaire<E>::nom) + " inconnu « " + *t + " », attendu parmi : " + cles);
}

Lu<Point> point(const Json& v, const Lieu& l) {
  if (!v.is_array()) return refus(l, "un point [x, y] est attendu");
  // Exactly two numbers: [1, 2, 3] is refused rather than cut to its first two.
  if (v.size() != 2) return refus(l, "un point a deux nombres");
  Point p;
  p.x = TRY(flottant(v[0], l.element(0)));
  p.y = TRY(flottant(v[1], l.element(1)));
  return p;
}

Lu<ListePoints> points(const Json& v, const Lieu& l) {
  if (!v.is_array()) return refus(l, "une liste de points est attendue");
  // All or nothing: the first bad point refuses the whole list, named by its index. An empty array
  // is accepted and gives no points.
  ListePoints r;
  r.reserve(v.size());
  for (std::size_t i = 0; i < v.size(); ++i) r.push_back(TRY(point(v[i], l.element(i))));
  return r;
}

// A list key: an array (null refused), each element read by `lire`.
template <class T, class F>
Lu<std::vector<T>> liste(const Json& v, const Lieu& l, F&& lire) {
  if (!v.is_array()) return refus(l, "une liste est attendue");
  // `lire` is given the place of its own element, so a refusal deep inside still carries the
  // index, as in `chemins[2].genre`.
  std::vector<T> r;
  r.reserve(v.size());
  for (std::size_t i = 0; i < v.size(); ++i) r.push_back(TRY(lire(v[i], l.element(i))));
  return r;
}

// A member of a record object, or null; keys the record does not name are never looked at, so
// that one of them given twice is skipped, while a field given twice refuses the record.
Lu<const Json*> membre(const Json& objet, const Lieu& l, std::string_view cle) {
  // Three outcomes: a refusal, a null pointer when the key is missing, or a pointer into `objet`.
  // The refusal is placed on the object, not on the key.
  auto v = json::membre(objet, cle);
  if (!v) return refus(l, v.error());
  return *v;
}

Lu<Periode> periode(const Json& v, const Lieu& l) {
  if (!v.is_object()) return refus(l, "une période {de, a} est attendue");
  // Each end is read on its own: {"de": 3} sets `de` to 3 and leaves `a` at its default, and an
  // explicit null empties that end. The period itself may be left out but not be null.
  Periode p;
  if (auto* de = TRY(membre(v, l, "de"))) p.de = TRY(entier_ou_nul(*de, l.champ("de")));
  if (auto* a = TRY(membre(v, l, "a"))) p.a = TRY(entier_ou_nul(*a, l.champ("a")));
  return p;
}

// Reads the field when present; a required one refuses the record when missing.
template <class T, class F>
tl::expected<void, std::string> lire_champ(const Json& objet, const Lieu& l, std::string_view cle, T& cible,
                                           bool requis, F&& lire) {
  // Missing and null are different here: a null counts as present and goes to `lire`, which
  // accepts it for an id but refuses it for a text or a list.
  const Json* v = TRY(membre(objet, l, cle));
  if (!v) {
    if (requis) return refus(l, "champ manquant `" + std::string(cle) + "`");
    // `cible` is left untouched, so the default is whatever the record was constructed with.
    return {};
  }
  // The target is assigned only once `lire` has succeeded.
  cible = TRY(lire(*v, l.champ(cle)));
  return {};
}

// Names for the bare boolean of `lire_champ`, so that a call shows which fields a record cannot do
// without.
constexpr bool REQUIS = true;
constexpr bool FACULTATIF = false;

// Comes first in the record readers, because `membre` looks keys up in an object.
tl::expected<void, std::string> exiger_objet(const Json& v, const Lieu& l) {
  if (!v.is_object()) return refus(l, "un objet est attendu");
  return {};
}

// Fields are read in the order written, which also decides the message: a zone lacking both `nom`
// and `points` is refused for `nom`. A change to the required fields must be made in `zone` of the
// one-pass reader too.
Lu<Zone> zone(const Json& v, const Lieu& l) {
  TRY(exiger_objet(v, l));
  Zone z;
  TRY(lire_champ(v, l, "nom", z.nom, REQUIS, texte));
  TRY(lire_champ(v, l, "fiche_id", z.fiche_id, FACULTATIF, entier_ou_nul));
  TRY(lire_champ(v, l, "couleur", z.couleur, FACULTATIF, octet));
  // The lambda is needed because `valeur` has a third, defaulted parameter: passed as a function
  // it would have to be called with three arguments, while `lire_champ` gives two.
  TRY(lire_champ(v, l, "biome", z.biome, FACULTATIF, [](const Json& j, const Lieu& o) { return valeur<Biome>(j, o); }));
  TRY(lire_champ(v, l, "points", z.points, REQUIS, points));
  TRY(lire_champ(v, l, "periode", z.periode, FACULTATIF, periode));
  return z;
}

// Only the points are required; a path without `genre` keeps the default kind, whereas a stamp
// without one is refused.
Lu<Chemin> chemin(const Json& v, const Lieu& l) {
  TRY(exiger_objet(v, l));
  Chemin c;
  TRY(lire_champ(v, l, "genre", c.genre, FACULTATIF,
                 [](const Json& j, const Lieu& o) { return valeur<GenreChemin>(j, o); }));
  TRY(lire_champ(v, l, "nom", c.nom, FACULTATIF, texte));
  TRY(lire_champ(v, l, "fiche_id", c.fiche_id, FACULTATIF, entier_ou_nul));
  TRY(lire_champ(v, l, "points", c.points, REQUIS, points));
  TRY(lire_champ(v, l, "periode", c.periode, FACULTATIF, periode));
  return c;
}

// No default stands in for the biome here, unlike in a zone: a terrain stroke without it is
// refused.
Lu<Terrain> terrain(const Json& v, const Lieu& l) {
  TRY(exiger_objet(v, l));
  Terrain t;
  TRY(lire_champ(v, l, "biome", t.biome, REQUIS, [](const Json& j, const Lieu& o) { return valeur<Biome>(j, o); }));
  TRY(lire_champ(v, l, "rayon", t.rayon, REQUIS, flottant));
  TRY(lire_champ(v, l, "points", t.points, REQUIS, points));
  return t;
}

// Nothing is optional in a stamp, so a missing position or size refuses it instead of placing it
// at a default.
Lu<Tampon> tampon(const Json& v, const Lieu& l) {
  TRY(exiger_objet(v, l));
  Tampon t;
  TRY(lire_champ(v, l, "genre", t.genre, REQUIS,
                 [](const Json& j, const Lieu& o) { return valeur<GenreTampon>(j, o); }));
  TRY(lire_champ(v, l, "x", t.x, REQUIS, flottant));
  TRY(lire_champ(v, l, "y", t.y, REQUIS, flottant));
  TRY(lire_champ(v, l, "taille", t.taille, REQUIS, flottant));
  return t;
}

// `dans_proposition` changes one thing only: whether the symbol may be written {"k": {}}. The
// other fields follow the same rules in the map and in a proposal.
Lu<Repere> repere(const Json& v, const Lieu& l, bool dans_proposition) {
  TRY(exiger_objet(v, l));
  Repere r;
  TRY(lire_champ(v, l, "nom", r.nom, REQUIS, texte));
  TRY(lire_champ(v, l, "fiche_id", r.fiche_id, FACULTATIF, entier_ou_nul));
  TRY(lire_champ(v, l, "x", r.x, REQUIS, flottant));
  TRY(lire_champ(v, l, "y", r.y, REQUIS, flottant));
  TRY(lire_champ(v, l, "symbole", r.symbole, FACULTATIF,
                 [&](const Json& j, const Lieu& o) { return valeur<SymboleRepere>(j, o, dans_proposition); }));
  TRY(lire_champ(v, l, "periode", r.periode, FACULTATIF, periode));
  return r;
}

// Serves the map's labels and the proposed ones alike, so a rule changed here changes both.
Lu<Etiquette> etiquette(const Json& v, const Lieu& l) {
  TRY(exiger_objet(v, l));
  Etiquette e;
  TRY(lire_champ(v, l, "texte", e.texte, REQUIS, texte));
  TRY(lire_champ(v, l, "x", e.x, REQUIS, flottant));
  TRY(lire_champ(v, l, "y", e.y, REQUIS, flottant));
  TRY(lire_champ(v, l, "taille", e.taille, FACULTATIF, octet));
  TRY(lire_champ(v, l, "angle", e.angle, FACULTATIF, flottant));
  TRY(lire_champ(v, l, "courbe", e.courbe, FACULTATIF, flottant));
  TRY(lire_champ(v, l, "periode", e.periode, FACULTATIF, periode));
  return e;
}

Lu<NoteCarte> note(const Json& v, const Lieu& l) {
  TRY(exiger_objet(v, l));
  NoteCarte n;
  TRY(lire_champ(v, l, "texte", n.texte, REQUIS, texte));
  TRY(lire_champ(v, l, "x", n.x, REQUIS, flottant));
  TRY(lire_champ(v, l, "y", n.y, REQUIS, flottant));
  return n;
}

Lu<std::optional<Echelle>> echelle(const Json& v, const Lieu& l) {
  // An explicit null means no scale. Once an object is given, both ends and the distance are
  // required, so a half-written scale is refused rather than dropped.
  if (v.is_null()) return std::optional<Echelle>{};
  TRY(exiger_objet(v, l));
  Echelle e;
  TRY(lire_champ(v, l, "a", e.a, REQUIS, point));
  TRY(lire_champ(v, l, "b", e.b, REQUIS, point));
  TRY(lire_champ(v, l, "distance", e.distance, REQUIS, flottant));
  TRY(lire_champ(v, l, "unite", e.unite, FACULTATIF, texte));
  return std::optional<Echelle>(std::move(e));
}

// The kind first (wherever `sorte` stands), then that kind's own keys; keys of the other
// kinds are skipped like any unknown key.
Lu<Proposition> proposition(const Json& v, const Lieu& l) {
  TRY(exiger_objet(v, l));
  // Looked up before the other fields, because the kind decides which of them are required.
  const Json* sorte = TRY(membre(v, l, "sorte"));
  if (!sorte) return refus(l, "champ manquant `sorte`");
  // The type is tested before `get_ref` below, which throws when the value is not a string.
  if (!sorte->is_string()) return refus(l.champ("sorte"), "la sorte est un texte");
  const auto& s = sorte->get_ref<const std::string&>();
  if (s == "repere") {
    PropositionRepere p;
    // The `true` lets a proposed marker write its symbol as {"k": {}}, a form refused for the
    // markers of the map itself.
    TRY(lire_champ(v, l, "repere", p.repere, REQUIS, [](const Json& j, const Lieu& o) { return repere(j, o, true); }));
    TRY(lire_champ(v, l, "pourquoi", p.pourquoi, FACULTATIF, texte));
    return Proposition(std::move(p));
  }
  if (s == "etiquette") {
    PropositionEtiquette p;
    TRY(lire_champ(v, l, "etiquette", p.etiquette, REQUIS, etiquette));
    TRY(lire_champ(v, l, "pourquoi", p.pourquoi, FACULTATIF, texte));
    return Proposition(std::move(p));
  }
  if (s == "style") {
    // A `repere` or `etiquette` object beside a style is not looked at, so even a malformed one
    // does not refuse the proposal.
    PropositionStyle p;
    TRY(lire_champ(v, l, "style", p.style, REQUIS, texte));
    TRY(lire_champ(v, l, "consigne", p.consigne, FACULTATIF, texte));
    TRY(lire_champ(v, l, "pourquoi", p.pourquoi, FACULTATIF, texte));
    return Proposition(std::move(p));
  }
  return refus(l.champ("sorte"), "sorte inconnue « " + s + " », attendu parmi : repere, etiquette, style");
}

// Gives the list of lists a plain two-argument form that `lire_champ` can take for both `traits`
// and `brouillard`.
Lu<std::vector<ListePoints>> listes_points(const Json& v, const Lieu& l) { return liste<ListePoints>(v, l, points); }

Lu<CarteMonde> carte(const Json& v) {
  const Lieu l;
  if (!v.is_object()) return refus(l, "la carte est un objet JSON");
  // Every key of the map is optional, so {} is a valid document and gives a map made of defaults.
  CarteMonde c;
  TRY(lire_champ(v, l, "largeur", c.largeur, FACULTATIF, flottant));
  TRY(lire_champ(v, l, "hauteur", c.hauteur, FACULTATIF, flottant));
  TRY(lire_champ(v, l, "fond", c.fond, FACULTATIF, entier_ou_nul));
  TRY(lire_champ(v, l, "image", c.image, FACULTATIF, entier_ou_nul));
  TRY(lire_champ(v, l, "style", c.style, FACULTATIF, entier_ou_nul));
  TRY(lire_champ(v, l, "traits", c.traits, FACULTATIF, listes_points));
  TRY(lire_champ(v, l, "zones", c.zones, FACULTATIF,
                 [](const Json& j, const Lieu& o) { return liste<Zone>(j, o, zone); }));
  TRY(lire_champ(v, l, "chemins", c.chemins, FACULTATIF,
                 [](const Json& j, const Lieu& o) { return liste<Chemin>(j, o, chemin); }));
  // The outer lambda reads the list, the inner one fixes `dans_proposition` to false for each
  // marker.
  TRY(lire_champ(v, l, "reperes", c.reperes, FACULTATIF, [](const Json& j, const Lieu& o) {
    return liste<Repere>(j, o, [](const Json& e, const Lieu& p) { return repere(e, p, false); });
  }));
  TRY(lire_champ(v, l, "etiquettes", c.etiquettes, FACULTATIF,
                 [](const Json& j, const Lieu& o) { return liste<Etiquette>(j, o, etiquette); }));
  TRY(lire_champ(v, l, "brouillard", c.brouillard, FACULTATIF, listes_points));
  TRY(lire_champ(v, l, "notes", c.notes, FACULTATIF,
                 [](const Json& j, const Lieu& o) { return liste<NoteCarte>(j, o, note); }));
  TRY(lire_champ(v, l, "echelle", c.echelle, FACULTATIF, echelle));
  // Each hidden layer is a key text or the {"k": null} form; an unknown layer refuses the map
  // instead of being ignored.
  TRY(lire_champ(v, l, "caches", c.caches, FACULTATIF, [](const Json& j, const Lieu& o) {
    return liste<Calque>(j, o, [](const Json& e, const Lieu& p) { return valeur<Calque>(e, p); });
  }));
  TRY(lire_champ(v, l, "propositions", c.propositions, FACULTATIF,
                 [](const Json& j, const Lieu& o) { return liste<Proposition>(j, o, proposition); }));
  TRY(lire_champ(v, l, "terrains", c.terrains, FACULTATIF,
                 [](const Json& j, const Lieu& o) { return liste<Terrain>(j, o, terrain); }));
  TRY(lire_champ(v, l, "tampons", c.tampons, FACULTATIF,
                 [](const Json& j, const Lieu& o) { return liste<Tampon>(j, o, tampon); }));
  return c;
}

// In the objects the map reads itself a key given twice is marked: refused where it is a field,
// skipped where it is not. Inside a value it skips, the last one is kept, as any well-formed
// JSON may be skipped there. Pointers are matched with every array index written "#".
json::Doublons regle_doublons(std::string_view pointeur) {
  // Must list the objects read with `membre` and those `valeur` accepts. Were "/zones/#/biome"
  // absent, {"k": 1, "k": null} would keep its last value, count as one member and pass for "k". A
  // new record object needs its path added here.
  static const std::set<std::string, std::less<>> objets_de_la_carte{
      "",
      "/zones/#",
      "/zones/#/periode",
      "/zones/#/biome",
      "/chemins/#",
      "/chemins/#/periode",
      "/chemins/#/genre",
      "/terrains/#",
      "/terrains/#/biome",
      "/tampons/#",
      "/tampons/#/genre",
      "/reperes/#",
      "/reperes/#/periode",
      "/reperes/#/symbole",
      "/etiquettes/#",
      "/etiquettes/#/periode",
      "/notes/#",
      "/echelle",
      "/caches/#",
      "/propositions/#",
      "/propositions/#/repere",
      "/propositions/#/repere/periode",
      "/propositions/#/repere/symbole",
      "/propositions/#/etiquette",
      "/propositions/#/etiquette/periode",
  };
  std::string forme;
  std::size_t i = 0;
  // `i` stands on a "/" at each turn. "/zones/12/periode" gives the segments "zones", "12" and
  // "periode", hence "/zones/#/periode", which is in the set. The root pointer is empty, skips the
  // loop and matches "".
  while (i < pointeur.size()) {
    auto fin = pointeur.find('/', i + 1);
    if (fin == std::string_view::npos) fin = pointeur.size();
    const auto segment = pointeur.substr(i + 1, fin - i - 1);
    // The emptiness test matters: searching an empty segment for a non-digit finds none either,
    // and an empty key would be taken for an index.
    const bool index = !segment.empty() && segment.find_first_not_of("0123456789") == std::string_view::npos;
    forme += '/';
    forme += index ? std::string_view("#") : segment;
    i = fin;
  }
  return objets_de_la_carte.contains(forme) ? json::Doublons::Marquer : json::Doublons::GarderDernier;
}

}  // namespace

tl::expected<CarteMonde, RefusCarte> lire_carte_stricte(std::string_view texte) {
  // Two stages, told apart by the first member of the refusal: true when the text is not
  // acceptable JSON, false when the JSON was read but a record does not fit.
  auto valeur = json::lire_detail(texte, json::RegleDoublons(regle_doublons));
  if (!valeur) return tl::unexpected(RefusCarte{true, valeur.error().message});
  auto c = carte(*valeur);
  if (!c) return tl::unexpected(RefusCarte{false, std::move(c.error())});
  return std::move(*c);
}

tl::expected<CarteMonde, RefusCarte> lire_carte_monde_json(std::string_view texte) {
  // When the one-pass reader gives up, the text is read again from its start, so giving up costs
  // time but never changes the answer.
  if (auto c = lire_carte_directe(texte)) return std::move(*c);
  return lire_carte_stricte(texte);
}

tl::expected<ListePoints, std::string> lire_points_json(std::string_view texte) {
  // Keeping the last duplicate has no effect on the result: `points` accepts only arrays and
  // numbers, so an object anywhere in the text is refused afterwards.
  auto valeur = json::lire_detail(texte, json::Doublons::GarderDernier);
  if (!valeur) return tl::unexpected(valeur.error().message);
  // The place starts at the root, so [[1,2],[3]] is refused as "`[1]` : un point a deux nombres".
  return points(*valeur, Lieu{});
}

}  // namespace zarn::carte_monde
