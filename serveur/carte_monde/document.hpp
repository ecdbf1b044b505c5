#pragma once
// The world map of a manga: one document of seventeen keys, stored whole as JSON text in
// lore_carte.donnees. Positions are map units, x along the width, y along the height.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <tl/expected.hpp>

#include "serveur/carte_monde/vocabulaire.hpp"

namespace zarn::carte_monde {

struct Point {
  double x = 0;
  double y = 0;
  bool operator==(const Point&) const = default;
};
using ListePoints = std::vector<Point>;

// Years; a missing bound leaves that side open.
struct Periode {
  std::optional<std::int64_t> de;
  std::optional<std::int64_t> a;
  bool operator==(const Periode&) const = default;
};

struct Zone {
  std::string nom;
  std::optional<std::int64_t> fiche_id;
  std::uint8_t couleur = 0;
  Biome biome = Biome::Aucun;
  ListePoints points;
  Periode periode;
  bool operator==(const Zone&) const = default;
};

struct Chemin {
  GenreChemin genre = GenreChemin::Route;
  std::string nom;
  std::optional<std::int64_t> fiche_id;
  ListePoints points;
  Periode periode;
  bool operator==(const Chemin&) const = default;
};

struct Terrain {
  Biome biome = Biome::Aucun;
  double rayon = 0;
  ListePoints points;
  bool operator==(const Terrain&) const = default;
};

struct Tampon {
  GenreTampon genre = GenreTampon::Montagne;
  double x = 0;
  double y = 0;
  double taille = 0;
  bool operator==(const Tampon&) const = default;
};

struct Repere {
  std::string nom;
  std::optional<std::int64_t> fiche_id;
  double x = 0;
  double y = 0;
  SymboleRepere symbole = SymboleRepere::Interet;
  Periode periode;
  bool operator==(const Repere&) const = default;
};

struct Etiquette {
  std::string texte;
  double x = 0;
  double y = 0;
  std::uint8_t taille = 2;
  double angle = 0;
  double courbe = 0;
  Periode periode;
  bool operator==(const Etiquette&) const = default;
};

struct NoteCarte {
  std::string texte;
  double x = 0;
  double y = 0;
  bool operator==(const NoteCarte&) const = default;
};

// The straight line from a to b stands for `distance` units of `unite`.
struct Echelle {
  Point a;
  Point b;
  double distance = 0;
  std::string unite = "km";
  bool operator==(const Echelle&) const = default;
};

struct PropositionRepere {
  Repere repere;
  std::string pourquoi;
  bool operator==(const PropositionRepere&) const = default;
};
struct PropositionEtiquette {
  Etiquette etiquette;
  std::string pourquoi;
  bool operator==(const PropositionEtiquette&) const = default;
};
struct PropositionStyle {
  std::string style;  // free text: a render-style key or "ia"
  std::string consigne;
  std::string pourquoi;
  bool operator==(const PropositionStyle&) const = default;
};
// Tagged by `sorte` in JSON: "repere", "etiquette" or "style".
using Proposition = std::variant<PropositionRepere, PropositionEtiquette, PropositionStyle>;

inline constexpr double LARGEUR_DEFAUT = 1000;
inline constexpr double HAUTEUR_DEFAUT = 700;

struct CarteMonde {
  double largeur = LARGEUR_DEFAUT;
  double hauteur = HAUTEUR_DEFAUT;
  std::optional<std::int64_t> fond;   // a map of the old editor (table carte)
  std::optional<std::int64_t> image;  // the source picture (lore_image without parent)
  std::optional<std::int64_t> style;  // the styled copy of `image` shown in its place
  std::vector<ListePoints> traits;
  std::vector<Zone> zones;
  std::vector<Chemin> chemins;
  std::vector<Repere> reperes;
  std::vector<Etiquette> etiquettes;
  std::vector<ListePoints> brouillard;
  std::vector<NoteCarte> notes;
  std::optional<Echelle> echelle;
  std::vector<Calque> caches;
  std::vector<Proposition> propositions;
  std::vector<Terrain> terrains;
  std::vector<Tampon> tampons;
  bool operator==(const CarteMonde&) const = default;
};

// Why a text is not a map. `syntaxe`: not JSON at all (bad bytes, bad UTF-8, text after the
// document, nesting too deep); otherwise the JSON does not have the map's shape. The message
// names the place (key path, and the byte offset for syntax errors).
struct RefusCarte {
  bool syntaxe = false;
  std::string message;
};

// The strict reading, for a request body and for the stored text alike. A failure anywhere
// refuses the whole document.
tl::expected<CarteMonde, RefusCarte> lire_carte_monde_json(std::string_view texte);

// The one written form: compact, all seventeen keys in order, absent values as null.
std::string ecrire_carte_monde_json(const CarteMonde& carte);
// One point list, as the map writes it ("[[x,y],…]").
void ecrire_points_json(std::string& sortie, const ListePoints& points);

// Reads a JSON list of points by the map's point rule (the old editor's traces).
tl::expected<ListePoints, std::string> lire_points_json(std::string_view texte);

// Moves everything drawn so that it keeps its place in a frame of the new size, then takes
// that size. Sizes and radii are not scaled. A map whose own size is not a finite number above
// zero keeps its coordinates (factor 1) and is only clamped into the new frame.
void redimensionner_carte(CarteMonde& carte, double largeur, double hauteur);

}  // namespace zarn::carte_monde
