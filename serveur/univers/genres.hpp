#pragma once
// The kinds of lore sheet with their guided questions, and the natures of a link between two
// sheets. Both read any unknown text as their catch-all (`lieu`, `autre`), so a stored row or a
// body never fails on its kind.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "types/enumerations.hpp"

namespace zarn::univers {

enum class GenreLore : std::uint8_t {
  Region,
  Faction,
  Peuple,
  Culture,
  Religion,
  Langue,
  Economie,
  Technologie,
  Magie,
  Objet,
  Evenement,
  Personnage,
  Lieu,
};
enum class NatureLien : std::uint8_t {
  Allie,
  Ennemi,
  Guerre,
  Controle,
  Dans,
  Origine,
  Commerce,
  Venere,
  Possede,
  Autre
};

}  // namespace zarn::univers

namespace zarn {

template <>
struct TableCles<univers::GenreLore> {
  static constexpr std::string_view nom = "genre_lore";
  static constexpr std::array<std::string_view, 13> cles{
      "region",      "faction", "peuple", "culture",   "religion",   "langue", "economie",
      "technologie", "magie",   "objet",  "evenement", "personnage", "lieu"};
};

template <>
struct TableCles<univers::NatureLien> {
  static constexpr std::string_view nom = "nature_lien";
  static constexpr std::array<std::string_view, 10> cles{"allie",   "ennemi",   "guerre", "controle", "dans",
                                                         "origine", "commerce", "venere", "possede",  "autre"};
};

}  // namespace zarn

namespace zarn::univers {

// Exact text, case included; anything else is a place.
GenreLore lire_genre_lore(std::string_view texte);

struct QuestionLore {
  std::string_view cle;  // the answer's key in the sheet's champs
  std::string_view question;
  bool essentielle;  // one of the three the interface puts first
};

// The fixed guided questions of a kind, in the order the interface asks them.
std::span<const QuestionLore> questions_du_genre(GenreLore genre);

// Through the shared vocabulary's nine words; any other text, "autre" included, is Autre.
NatureLien lire_nature_lien(std::string_view texte);

}  // namespace zarn::univers
