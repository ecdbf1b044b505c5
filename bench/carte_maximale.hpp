#pragma once
// A world map at the store's limits (about 2 MiB of JSON), the same on every call: 300 regions,
// 600 paths, 800 landmarks, 600 labels and notes, 400 terrains, 3000 stamps, 200 strokes.
// Region i and landmark i point to the sheet id i.
#include <random>

#include "serveur/carte_monde/document.hpp"

namespace zarn::bench {

inline const carte_monde::CarteMonde& carte_maximale() {
  using namespace carte_monde;
  static const CarteMonde c = [] {
    std::mt19937 alea(7);
    std::uniform_real_distribution<double> x(0, 4000), y(0, 3000);
    auto point = [&] { return Point{x(alea), y(alea)}; };
    auto points = [&](std::size_t n) {
      ListePoints l;
      for (std::size_t i = 0; i < n; ++i) l.push_back(point());
      return l;
    };
    CarteMonde m;
    m.largeur = 4000;
    m.hauteur = 3000;
    for (int i = 0; i < 300; ++i)
      m.zones.push_back({"Région " + std::to_string(i), i, std::uint8_t(i % 8), Biome::Foret, points(30), {-100, 300}});
    for (int i = 0; i < 600; ++i) m.chemins.push_back({GenreChemin::Riviere, "Chemin", std::nullopt, points(18), {}});
    for (int i = 0; i < 800; ++i) {
      const auto p = point();
      m.reperes.push_back({"Repère « " + std::to_string(i) + " »", i, p.x, p.y, SymboleRepere::Ville, {}});
    }
    for (int i = 0; i < 300; ++i) {
      const auto p = point();
      m.etiquettes.push_back({"Mer intérieure", p.x, p.y, 2, 12.5, 0.3, {}});
      m.notes.push_back({"Une note un peu longue sur ce lieu.", p.x, p.y});
    }
    for (int i = 0; i < 400; ++i) m.terrains.push_back({Biome::Montagne, 14, points(15)});
    for (int i = 0; i < 3000; ++i) {
      const auto p = point();
      m.tampons.push_back({GenreTampon::Sapin, p.x, p.y, 1.5});
    }
    for (int i = 0; i < 200; ++i) m.traits.push_back(points(40));
    return m;
  }();
  return c;
}

}  // namespace zarn::bench
