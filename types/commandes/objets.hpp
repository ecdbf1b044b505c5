#pragma once
// The fixed vocabulary of agent commands: screens and the twenty object kinds.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace zarn {

// Screens of the interface; 0 to 7 can be named by a route, 8 and 9 only by commands.
enum class GenreEcran : std::uint8_t {
  profil = 0,
  seance = 1,
  histoire = 2,
  atelier = 3,
  personnages = 4,
  fiche = 5,
  pouvoir = 6,
  bible = 7,
  reglages = 8,
  aller = 9,
};
inline constexpr std::uint8_t AUCUN_ECRAN = 255;
inline constexpr std::size_t NOMBRE_ECRANS = 10;
std::string_view nom_ecran(GenreEcran ecran);

struct ChampObjet {
  std::string_view cle;
  std::string_view nom_fr;
  std::string_view nom_en;
  std::string_view mots;
  bool texte_long;
  bool nombre;
  // The field as the author names it in a sentence, "{}" standing for the object ("la faiblesse
  // de {}", "ce que ne dirait jamais {}"): the example of its edit command.
  std::string_view phrase_fr;
};

inline constexpr std::uint8_t AUCUN_PARENT = 255;

struct ObjetAgent {
  std::uint8_t index;
  std::string_view cle;
  std::string_view nom_fr;
  std::string_view nom_en;
  std::string_view article_fr;
  std::span<const ChampObjet> champs;
  std::string_view mots;
  std::string_view exemple;
  std::optional<std::string_view> parent;
  std::uint8_t index_parent;
  GenreEcran ecran;
  bool renommable;
  bool dupliquable;
  bool deplacable;
};

inline constexpr std::size_t NOMBRE_OBJETS = 20;
extern const std::array<ObjetAgent, NOMBRE_OBJETS> OBJETS_AGENT;

// 0 to 18 give their row; every other value gives the last row (memo).
const ObjetAgent& objet_par_index(std::uint8_t index);

}  // namespace zarn
