#pragma once
// The agent's system message: a fixed opening, the two standing skills, up to four skills chosen
// by score for this request, then the asking feature's own task text. The choice is pure: the
// same context always gives the same message.
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "serveur/communs/skills.hpp"
#include "serveur/ia/discussion.hpp"
#include "serveur/memoire/ecran.hpp"

namespace zarn {

// The feature that asks.
enum class SorteMoment : std::uint8_t {
  Seance,
  Recap,
  Histoire,
  Libre,
  Tableau,
  Personnages,
  Noms,
  Resume,
  RelectureBible
};

struct Moment {
  SorteMoment sorte = SorteMoment::Libre;
  unsigned chapitre = 0;  // Histoire: the chapter of the guided path whose answers are reviewed
};

struct ContexteSkills {
  Moment moment;
  Ecran ecran;
  std::string_view message;    // the words whose keywords count; may be empty
  bool profil_rempli = false;  // a finished profile that answers "Pour qui"
  bool avec_memoire = false;   // the request concerns a project
};

inline constexpr std::string_view OUVERTURE_CONSIGNE =
    "Tu es l'agent de Zarn, co-scénariste d'un auteur de manga débutant. Tes instructions sont les skills "
    "ci-dessous.\n\n";

// One score per skill index: keywords, screen and moment bonuses, then the four adjustments.
std::array<std::uint32_t, NOMBRE_SKILLS> scores_skills(const ContexteSkills& contexte);

// The chosen skills (indices 2 to 17 scoring 2 or more), best first, equal scores by index; at most four.
std::vector<std::size_t> skills_choisis(const ContexteSkills& contexte);

// The system message; `consigne` is the caller's task text, copied last.
MessageIa composer_consigne_agent(const ContexteSkills& contexte, std::string_view consigne);

}  // namespace zarn
