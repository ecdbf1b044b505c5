// The one written form of the world map, appended into one string in a single pass: the map
// rides in every world answer and may hold some 2 MiB, so no intermediate JSON value is built.
#include "serveur/carte_monde/document.hpp"
#include "types/json.hpp"

namespace zarn::carte_monde {

namespace {

// Appends to a string it only refers to, so that string must outlive the writer. It keeps no
// record of open brackets or of commas due: each caller closes what it opens, and writes the first
// key of an object through `brut` or with `premier` set.
class Ecrivain {
 public:
  explicit Ecrivain(std::string& s) : s_(s) {}

  void brut(std::string_view t) { s_ += t; }
  void nombre(double v) { json::ajouter_nombre(s_, v); }
  void entier(std::int64_t v) { s_ += std::to_string(v); }
  // Absent becomes null, while a stored 0 is still written as 0. The inner call passes a plain
  // integer, so it picks the other overload and does not recurse.
  void entier(const std::optional<std::int64_t>& v) {
    if (v)
      entier(*v);
    else
      s_ += "null";
  }
  // The quotes come from `ecrire_texte` along with the escapes, so callers add none.
  void texte(std::string_view t) { s_ += json::ecrire_texte(t); }
  template <class E>
  void cle_de(E v) {
    s_ += '"';
    s_ += carte_monde::cle(v);  // plain ASCII keys: nothing to escape
    s_ += '"';
  }
  // `"nom":`, preceded by a comma unless it opens the object.
  Ecrivain& cle(std::string_view nom, bool premier = false) {
    // The name goes in unescaped, so it must stay plain ASCII without quotes or backslashes. The
    // returned writer lets the value follow in the same expression; a value written by a free
    // function needs a statement of its own.
    if (!premier) s_ += ',';
    s_ += '"';
    s_ += nom;
    s_ += "\":";
    return *this;
  }
  void point(const Point& p) {
    s_ += '[';
    nombre(p.x);
    s_ += ',';
    nombre(p.y);
    s_ += ']';
  }
  void points(const ListePoints& l) {
    s_ += '[';
    for (std::size_t i = 0; i < l.size(); ++i) {
      if (i) s_ += ',';
      point(l[i]);
    }
    s_ += ']';
  }
  // `un` must write exactly one JSON value per element, since the commas are placed around it
  // here. An empty vector gives [] and never calls it.
  template <class T, class F>
  void liste(const std::vector<T>& l, F&& un) {
    s_ += '[';
    for (std::size_t i = 0; i < l.size(); ++i) {
      if (i) s_ += ',';
      un(l[i]);
    }
    s_ += ']';
  }

 private:
  std::string& s_;
};

// Both bounds are always present: a period open on both sides is written {"de":null,"a":null}.
void ecrire_periode(Ecrivain& w, const Periode& p) {
  w.brut("{\"de\":");
  w.entier(p.de);
  w.brut(",\"a\":");
  w.entier(p.a);
  w.brut("}");
}

void ecrire_repere(Ecrivain& w, const Repere& r) {
  w.brut("{\"nom\":");
  w.texte(r.nom);
  w.cle("fiche_id").entier(r.fiche_id);
  w.cle("x").nombre(r.x);
  w.cle("y").nombre(r.y);
  w.cle("symbole").cle_de(r.symbole);
  w.cle("periode");
  ecrire_periode(w, r.periode);
  w.brut("}");
}

void ecrire_etiquette(Ecrivain& w, const Etiquette& e) {
  w.brut("{\"texte\":");
  w.texte(e.texte);
  w.cle("x").nombre(e.x);
  w.cle("y").nombre(e.y);
  // The braces accept only a widening conversion, so giving the field a type that might lose
  // values would stop the build.
  w.cle("taille").entier(std::int64_t{e.taille});
  w.cle("angle").nombre(e.angle);
  w.cle("courbe").nombre(e.courbe);
  w.cle("periode");
  ecrire_periode(w, e.periode);
  w.brut("}");
}

// The first two kinds nest their object under a key equal to the tag. A style has no nested
// object: its `style` key holds the text itself, as in {"sorte":"style","style":"ia",...}. The
// last branch takes whatever is left, so a fourth alternative added to the variant would make
// `std::get` throw until it gets its own branch.
void ecrire_proposition(Ecrivain& w, const Proposition& p) {
  if (const auto* r = std::get_if<PropositionRepere>(&p)) {
    w.brut("{\"sorte\":\"repere\",\"repere\":");
    ecrire_repere(w, r->repere);
    w.cle("pourquoi").texte(r->pourquoi);
  } else if (const auto* e = std::get_if<PropositionEtiquette>(&p)) {
    w.brut("{\"sorte\":\"etiquette\",\"etiquette\":");
    ecrire_etiquette(w, e->etiquette);
    w.cle("pourquoi").texte(e->pourquoi);
  } else {
    const auto& s = std::get<PropositionStyle>(p);
    w.brut("{\"sorte\":\"style\",\"style\":");
    w.texte(s.style);
    w.cle("consigne").texte(s.consigne);
    w.cle("pourquoi").texte(s.pourquoi);
  }
  w.brut("}");
}

}  // namespace

// Adds to the end of `sortie` without clearing it, so a caller can build a larger text around the
// list.
void ecrire_points_json(std::string& sortie, const ListePoints& points) { Ecrivain(sortie).points(points); }

std::string ecrire_carte_monde_json(const CarteMonde& c) {
  std::string s;
  // About 24 bytes per point is the usual weight of a drawn map.
  std::size_t n = 0;
  for (const auto& t : c.traits) n += t.size();
  for (const auto& z : c.zones) n += z.points.size();
  for (const auto& ch : c.chemins) n += ch.points.size();
  for (const auto& t : c.terrains) n += t.points.size();
  // A starting size, not a limit: 1000 points and 10 markers reserve 512 + 24000 + 960 = 25472
  // bytes. Fog, notes and long texts are not counted, and the string grows if they need more room.
  s.reserve(512 + 24 * n + 96 * (c.reperes.size() + c.etiquettes.size() + c.tampons.size()));
  Ecrivain w(s);
  w.brut("{");
  // This key opens the document, hence `true`; the sixteen after it each bring their own comma.
  w.cle("largeur", true).nombre(c.largeur);
  w.cle("hauteur").nombre(c.hauteur);
  w.cle("fond").entier(c.fond);
  w.cle("image").entier(c.image);
  w.cle("style").entier(c.style);
  w.cle("traits").liste(c.traits, [&](const ListePoints& l) { w.points(l); });
  w.cle("zones").liste(c.zones, [&](const Zone& z) {
    // Objects inside a list open with `brut` because `cle` would by default put a comma right
    // after the brace.
    w.brut("{\"nom\":");
    w.texte(z.nom);
    w.cle("fiche_id").entier(z.fiche_id);
    w.cle("couleur").entier(std::int64_t{z.couleur});
    w.cle("biome").cle_de(z.biome);
    w.cle("points").points(z.points);
    w.cle("periode");
    ecrire_periode(w, z.periode);
    w.brut("}");
  });
  w.cle("chemins").liste(c.chemins, [&](const Chemin& ch) {
    w.brut("{\"genre\":");
    w.cle_de(ch.genre);
    w.cle("nom").texte(ch.nom);
    w.cle("fiche_id").entier(ch.fiche_id);
    w.cle("points").points(ch.points);
    w.cle("periode");
    ecrire_periode(w, ch.periode);
    w.brut("}");
  });
  w.cle("reperes").liste(c.reperes, [&](const Repere& r) { ecrire_repere(w, r); });
  w.cle("etiquettes").liste(c.etiquettes, [&](const Etiquette& e) { ecrire_etiquette(w, e); });
  w.cle("brouillard").liste(c.brouillard, [&](const ListePoints& l) { w.points(l); });
  w.cle("notes").liste(c.notes, [&](const NoteCarte& n) {
    w.brut("{\"texte\":");
    w.texte(n.texte);
    w.cle("x").nombre(n.x);
    w.cle("y").nombre(n.y);
    w.brut("}");
  });
  w.cle("echelle");
  // The key is already written at this point, so a missing scale still has to produce a value.
  if (c.echelle) {
    w.brut("{\"a\":");
    w.point(c.echelle->a);
    w.cle("b").point(c.echelle->b);
    w.cle("distance").nombre(c.echelle->distance);
    w.cle("unite").texte(c.echelle->unite);
    w.brut("}");
  } else {
    w.brut("null");
  }
  // Each hidden layer is written as its quoted key, giving a flat array of strings.
  w.cle("caches").liste(c.caches, [&](Calque k) { w.cle_de(k); });
  w.cle("propositions").liste(c.propositions, [&](const Proposition& p) { ecrire_proposition(w, p); });
  w.cle("terrains").liste(c.terrains, [&](const Terrain& t) {
    w.brut("{\"biome\":");
    w.cle_de(t.biome);
    w.cle("rayon").nombre(t.rayon);
    w.cle("points").points(t.points);
    w.brut("}");
  });
  w.cle("tampons").liste(c.tampons, [&](const Tampon& t) {
    w.brut("{\"genre\":");
    w.cle_de(t.genre);
    w.cle("x").nombre(t.x);
    w.cle("y").nombre(t.y);
    w.cle("taille").nombre(t.taille);
    w.brut("}");
  });
  w.brut("}");
  return s;
}

}  // namespace zarn::carte_monde
