#pragma once
// The fifteen lessons on story craft, in five groups. The guided story path has one chapter per
// group and one step per lesson, in table order; its answers are stored under the lesson's key.
#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace zarn {

struct Lecon {
  std::string_view cle;
  std::string_view titre;
  std::string_view principe;
  std::string_view exemple;
  std::span<const std::string_view> questions;
  bool drapeau;
};

struct GroupeLecons {
  std::string_view titre;
  std::string_view methode;
  std::span<const Lecon> lecons;
  unsigned numero;
};

extern const std::array<GroupeLecons, 5> GROUPES_LECONS;
inline constexpr std::size_t NOMBRE_LECONS = 15;

struct LeconTrouvee {
  const GroupeLecons& groupe;
  const Lecon& lecon;
};

// The lesson whose key equals the text byte for byte, with its group.
std::optional<LeconTrouvee> lecon_par_cle(std::string_view cle);
// The lesson's step number in the guided path (0 to 14): its place walking groups then lessons;
// NOMBRE_LECONS for a lesson that is not from the table.
std::size_t position_lecon(const Lecon& lecon);

// The lesson at a position counted from 1 across the groups in table order; none for 0 and
// beyond the last lesson.
std::optional<LeconTrouvee> lecon_au_rang(std::size_t rang);

// The open rule of the guided path over the steps' done flags in path order: the first step is
// open, and a later one when it is done or the step just before it is (across chapters).
std::vector<bool> etapes_ouvertes(const std::vector<bool>& faites);

}  // namespace zarn
