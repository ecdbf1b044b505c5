#pragma once
// What the rhythm stream carries, and what an engine hands to the hub.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>

namespace zarn::rythme {

// State names. "permission" and "refuse" belong to engines that must first get the user's
// consent; none of ours does, but a subscriber asking again restarts such an engine.
inline constexpr std::string_view ETAT_SILENCE = "silence";
inline constexpr std::string_view ETAT_ECOUTE = "ecoute";
inline constexpr std::string_view ETAT_INDISPONIBLE = "indisponible";
inline constexpr std::string_view ETAT_PERMISSION = "permission";
inline constexpr std::string_view ETAT_REFUSE = "refuse";

// One event of the stream: a state (`etat` not empty) or a beat of strength `f`.
struct EvenementRythme {
  std::string_view etat;  // a static name, empty for a beat
  float f = 0;
  bool gros = false;

  static EvenementRythme de_etat(std::string_view nom) { return {nom, 0, false}; }
  static EvenementRythme bat(float force, bool fort) { return {{}, force, fort}; }
  bool est_etat() const { return !etat.empty(); }
  bool operator==(const EvenementRythme&) const = default;
};

// {"t":"etat","etat":…} or {"t":"bat","f":…,"gros":…}; `f` in the shortest form that reads back
// as the same 32-bit float, always with a decimal point.
std::string json_evenement_rythme(const EvenementRythme& e);

// One block of sound: mean squares of the low-passed (f0) and full-band (f1) signal, at `t`
// milliseconds of the engine's clock.
struct MesureRythme {
  float f0 = 0;
  float f1 = 0;
  std::uint64_t t = 0;
};
// The engine asks whether it should go on (between set-up attempts).
struct EncoreRythme {};
// The engine gives up with this final state, then stops.
struct FinRythme {
  std::string_view etat;
};
using SignalRythme = std::variant<MesureRythme, EncoreRythme, FinRythme>;

// Given to an engine at its start; true: go on, false: stop.
using RappelRythme = std::function<bool(const SignalRythme&)>;

class MoteurRythme {
 public:
  virtual ~MoteurRythme() = default;
  // Starts in the background and returns at once (the hub's start lock is held). False when it
  // could not start at all: then the rappel is never called.
  virtual bool demarrer(bool demande, RappelRythme rappel) = 0;
};

}  // namespace zarn::rythme
