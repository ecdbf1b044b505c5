#pragma once
// The one next step the dashboard proposes, from six ordered rules: file the open session's
// notebook, start a first session, answer the first empty step of the guided path, sort the
// reserve, strengthen the first step with a single answer, or open a new session.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "serveur/parcours/vue.hpp"
#include "types/json_enregistrement.hpp"

namespace zarn::bord {

using zarn::ecrire_json;
using zarn::to_json;

// What the interface opens for the step: a session, the open session's recap, one step of the
// guided path (by its rang, from 1), or the reserve.
struct Cible {
  enum class Genre : std::uint8_t { Seance, Recap, Etape, Reserve };
  Genre genre = Genre::Seance;
  std::uint64_t etape = 0;  // the step's rang, for Etape only
};
// "seance", "recap", "reserve", or {"etape":rang}: not always an object, so it keeps its own
// writer instead of a field mapping (the value form reads it back).
void ecrire_json(std::string& s, const Cible& c);

struct Prochaine {
  std::string titre;
  std::string pourquoi;
  Cible cible;
};
// {"titre","pourquoi","cible"}
void champs_json(EcrivainJson& e, const Prochaine& p);

// One step of the path as the dashboard lists it, numbered along the whole path.
struct EtapeBord {
  std::uint64_t rang = 0;
  std::string titre;  // the lesson's, or the step's key when the catalogue lacks it
  Jauge jauge = Jauge::Vide;
  bool ouverte = false;
};
// {"rang","titre","jauge","ouverte"}
void champs_json(EcrivainJson& ecr, const EtapeBord& e);

// The path's steps in order, numbered from 1.
std::vector<EtapeBord> etapes_du_bord(const std::vector<ChapitreParcours>& chapitres);
// The first question of the lesson of the step at that rang; none when the step, its lesson or
// a question is missing.
std::optional<std::string_view> premiere_question(const std::vector<ChapitreParcours>& chapitres, std::uint64_t rang);

// What the rules read besides the path.
struct SituationBord {
  std::optional<std::uint64_t> carnet;  // ideas in the open session's notebook; none without one
  std::uint64_t idees = 0;              // the dashboard's idea counter
  std::uint64_t reserve = 0;            // every idea of the reserve
};

Prochaine prochaine_etape(const SituationBord& situation, const std::vector<ChapitreParcours>& chapitres,
                          const std::vector<EtapeBord>& etapes);

}  // namespace zarn::bord
