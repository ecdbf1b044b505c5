#pragma once
// The eight verbs of agent commands, each with the folded words that name it.
#include <array>
#include <cstdint>
#include <string_view>

namespace zarn {

enum class VerbeCommande : std::uint8_t {
  creer = 0,
  renommer = 1,
  modifier = 2,
  supprimer = 3,
  lister = 4,
  chercher = 5,
  dupliquer = 6,
  deplacer = 7,
};
inline constexpr std::size_t NOMBRE_VERBES = 8;

inline constexpr std::array<VerbeCommande, NOMBRE_VERBES> VERBES{
    VerbeCommande::creer,  VerbeCommande::renommer, VerbeCommande::modifier,  VerbeCommande::supprimer,
    VerbeCommande::lister, VerbeCommande::chercher, VerbeCommande::dupliquer, VerbeCommande::deplacer};

// The verb's name as it appears in command names ("creer", "deplacer").
std::string_view nom_verbe(VerbeCommande verbe);
// Its word list: folded words separated by single spaces.
std::string_view mots_verbe(VerbeCommande verbe);

}  // namespace zarn
