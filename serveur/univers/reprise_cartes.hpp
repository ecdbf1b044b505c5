#pragma once
// The take-over of the maps of the first map editor (tables carte, epingle, trace): each map not
// yet recorded in carte_reprise has its picture copied into lore_image, and at most one per
// manga, the main map, has its pins, traces and width merged into the world map when the world
// map can take them.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "noyau/base/base.hpp"
#include "serveur/carte_monde/document.hpp"

namespace zarn::carte_monde {

enum class GenreTrace : std::uint8_t { Route, Fleche, Zone };
enum class CouleurEpingle : std::uint8_t { Vive, Agent, Alerte, Encre, Nuit };

struct AncienneEpingle {
  double x = 0, y = 0;  // fractions of the picture from its top left corner
  std::string nom;      // the linked story sheet's name when it still exists, else the label
  std::string libelle;
  SymboleRepere symbole = SymboleRepere::Interet;
};

struct AncienTrace {
  GenreTrace genre = GenreTrace::Route;
  std::string nom;
  CouleurEpingle couleur = CouleurEpingle::Vive;
  ListePoints points;  // fractions; empty when the stored text does not read
};

struct AncienneCarte {
  std::int64_t id = 0;
  std::string nom;
  double largeur = 0;  // the real length the whole width of the picture shows
  std::string unite;
  std::vector<AncienneEpingle> epingles;
  std::vector<AncienTrace> traces;
};

Resultat<AncienneCarte> lire_ancienne_carte(Connexion& c, std::int64_t carte_id, std::int64_t manga_id);

// Any other text reads as the first value.
GenreTrace lire_genre_trace(std::string_view texte);
CouleurEpingle lire_couleur_epingle(std::string_view texte);

// The name key of a lore sheet or pin name; two names match when their keys are equal and
// not empty.
std::string cle_de_nom(std::string_view nom);

// Width and height read from a PNG, JPEG or WebP header; 1000 by 700 when the bytes give no
// size from 1 to 40000.
std::pair<double, double> dimensions_image(std::string_view octets);

// What a take-over did. Every waiting map of a manga is copied and recorded even when the world
// map cannot take its content (a picture too small to be a map, traces that do not read, a
// stored world map that does not read): what was left out is said once. Only a manga whose
// database work fails is rolled back and left waiting for the next start; the others go on.
struct BilanReprise {
  int fusionnees = 0;                                        // old maps merged into a world map
  std::vector<std::pair<std::int64_t, Erreur>> echecs;       // manga id, why
  std::vector<std::pair<std::int64_t, std::string>> laisse;  // manga id, what was left out
};
Resultat<BilanReprise> reprendre(Connexion& c);

// The start-up's one call, made in the instance that will serve: takes the lock, runs the
// take-over and logs its outcome (nothing when no old map waits).
void reprendre_anciennes_cartes(const BasePartagee& base);

}  // namespace zarn::carte_monde
