#pragma once
// The campaign: six worlds of small missions, from a first idea to written scenes. Keys and
// numbers only; the display texts belong to the interface.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "types/enumerations.hpp"

namespace zarn {

// What a counting mission counts in the project.
enum class VerificationMission : std::uint8_t {
  Personnages,
  Relations,
  FichesUnivers,
  PartiesArcs,
  Chapitres,
  Scenes,
  ScenesDetaillees,
  ScenesEcrites
};
template <>
struct TableCles<VerificationMission> {
  static constexpr std::string_view nom = "verification_mission";
  static constexpr std::array<std::string_view, 8> cles{"personnages",       "relations",     "fiches_univers",
                                                        "parties_arcs",      "chapitres",     "scenes",
                                                        "scenes_detaillees", "scenes_ecrites"};
};

struct Mission {
  // Absent for a question mission.
  std::optional<VerificationMission> verification;
  // Questions of a question mission, or the count that fulfils a counting mission.
  unsigned nombre;
  unsigned domaine;
  std::string_view cle;
  // The lesson key of the guided path step that may already answer it.
  std::optional<std::string_view> lecon;
};

struct MondeCampagne {
  std::string_view cle;
  std::string_view kanji;
  std::span<const Mission> missions;
  unsigned numero;
};

extern const std::array<MondeCampagne, 6> MONDES_CAMPAGNE;

struct MissionTrouvee {
  const MondeCampagne& monde;
  const Mission& mission;
};

// The mission whose key equals the text byte for byte, with its world.
std::optional<MissionTrouvee> mission_par_cle(std::string_view cle);

}  // namespace zarn
