#pragma once
// The five enumerations of the world map. JSON only ever holds the key text; the open ones
// read any other text as their catch-all, the closed ones refuse it.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace zarn::carte_monde {

enum class Biome : std::uint8_t { Plaine, Foret, Montagne, Desert, Neige, Marais, Mer, Volcan, Ville, Aucun };
enum class GenreChemin : std::uint8_t { Sentier, Maritime, Secret, Riviere, Frontiere, Voyage, Route };
enum class SymboleRepere : std::uint8_t {
  Capitale,
  Ville,
  Village,
  Chateau,
  Tour,
  Temple,
  Port,
  Montagne,
  Foret,
  Grotte,
  Bataille,
  Danger,
  Tresor,
  Ruine,
  Portail,
  Camp,
  Personnage,
  Interet,
};
enum class GenreTampon : std::uint8_t { Montagne, Colline, Arbre, Sapin, Vague, Roseau, Rocher, Dune };
enum class Calque : std::uint8_t {
  Regions,
  Frontieres,
  Routes,
  Rivieres,
  Reperes,
  Etiquettes,
  Brouillard,
  Notes,
  Encre,
  Terrain,
  Decor,
};

// Keys in position order, and the catch-all of an open enumeration.
template <class E>
struct Vocabulaire;

template <>
struct Vocabulaire<Biome> {
  static constexpr std::array<std::string_view, 10> cles{"plaine", "foret", "montagne", "desert", "neige",
                                                         "marais", "mer",   "volcan",   "ville",  "aucun"};
  static constexpr std::optional<Biome> repli = Biome::Aucun;
  static constexpr std::string_view nom = "biome";
};
template <>
struct Vocabulaire<GenreChemin> {
  static constexpr std::array<std::string_view, 7> cles{"sentier",   "maritime", "secret", "riviere",
                                                        "frontiere", "voyage",   "route"};
  static constexpr std::optional<GenreChemin> repli = GenreChemin::Route;
  static constexpr std::string_view nom = "genre de chemin";
};
template <>
struct Vocabulaire<SymboleRepere> {
  static constexpr std::array<std::string_view, 18> cles{
      "capitale", "ville",    "village", "chateau", "tour",  "temple",  "port", "montagne",   "foret",
      "grotte",   "bataille", "danger",  "tresor",  "ruine", "portail", "camp", "personnage", "interet"};
  static constexpr std::optional<SymboleRepere> repli = SymboleRepere::Interet;
  static constexpr std::string_view nom = "symbole";
};
template <>
struct Vocabulaire<GenreTampon> {
  static constexpr std::array<std::string_view, 8> cles{"montagne", "colline", "arbre",  "sapin",
                                                        "vague",    "roseau",  "rocher", "dune"};
  static constexpr std::optional<GenreTampon> repli = std::nullopt;
  static constexpr std::string_view nom = "genre de tampon";
};
template <>
struct Vocabulaire<Calque> {
  static constexpr std::array<std::string_view, 11> cles{"regions", "frontieres", "routes",     "rivieres",
                                                         "reperes", "etiquettes", "brouillard", "notes",
                                                         "encre",   "terrain",    "decor"};
  static constexpr std::optional<Calque> repli = std::nullopt;
  static constexpr std::string_view nom = "calque";
};

template <class E>
constexpr std::string_view cle(E valeur) {
  return Vocabulaire<E>::cles[static_cast<std::size_t>(valeur)];
}

// Byte-for-byte comparison, nothing trimmed or folded; the catch-all for an open enumeration,
// nothing for a closed one.
template <class E>
constexpr std::optional<E> valeur_de_cle(std::string_view texte) {
  const auto& cles = Vocabulaire<E>::cles;
  for (std::size_t i = 0; i < cles.size(); ++i)
    if (cles[i] == texte) return static_cast<E>(i);
  return Vocabulaire<E>::repli;
}

// The symbol of an old pin: the same keys and catch-all as a landmark's.
inline SymboleRepere lire_symbole_repere(std::string_view texte) { return *valeur_de_cle<SymboleRepere>(texte); }

}  // namespace zarn::carte_monde
