#pragma once
// Beat and state detection over the block measurements of the last 1.2 s. All arithmetic is in
// 32-bit floats; a time difference where the later time is the smaller counts as 0, and a NaN
// fails every test.
#include <cstdint>
#include <deque>
#include <optional>

#include "serveur/rythme/evenement.hpp"

namespace zarn::rythme {

inline constexpr std::uint64_t FENETRE_MS = 1200;
inline constexpr std::uint64_t JEUNESSE_MS = 600;
inline constexpr std::uint64_t ECART_BATS_MS = 200;
inline constexpr std::uint64_t TENUE_ECOUTE_MS = 300;
inline constexpr std::uint64_t TENUE_SILENCE_MS = 1500;
inline constexpr float SEUIL_SONORE = 0.00001f;
inline constexpr float SEUIL_BAT = 1.45f;
inline constexpr float SEUIL_GROS = 3.0f;

struct EntreeHistorique {
  std::uint64_t t = 0;
  float f0 = 0;
  float f1 = 0;
};

// What one measurement gives: at most one state and one beat.
struct DetectionRythme {
  std::optional<EvenementRythme> etat;
  std::optional<EvenementRythme> bat;
};

struct DetecteurRythme {
  std::optional<std::uint64_t> dernier_bat;
  std::optional<std::uint64_t> bascule_depuis;  // since when the measurements disagree with `son`
  std::deque<EntreeHistorique> historique;
  float f0_precedent = 0;
  bool son = false;  // true: "ecoute"

  DetectionRythme mesurer(float f0, float f1, std::uint64_t t);
  void remettre_a_zero();
};

}  // namespace zarn::rythme
