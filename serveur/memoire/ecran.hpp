#pragma once
// The screen the author is on, as the agent reads it from the interface route: the skill choice
// gives its bonuses by screen, and the agent takes from it the sheet or the story level in view.
#include <cstdint>
#include <string_view>

#include "types/place.hpp"

namespace zarn {

enum class PageEcran : std::uint8_t {
  Autre,
  Accueil,
  Bord,
  Profil,
  Seance,
  Recap,
  Fiche,
  Reserve,
  Cartes,
  Univers,
  Histoire,
  HistoireEtape,
  HistoireNiveau,
  Personnages,
  Personnage,
  Bible,
  Discussions,
  Pouvoir,
};

// The kind of the sheet of a Fiche screen; the route alone never tells it.
enum class SorteFicheEcran : std::uint8_t { Univers, Personnage, Indeterminee };

struct Ecran {
  PageEcran page = PageEcran::Autre;
  std::int64_t fiche_id = 0;                                    // Fiche
  SorteFicheEcran sorte_fiche = SorteFicheEcran::Indeterminee;  // Fiche
  std::string_view etape{};                                     // HistoireEtape: a lesson key, static text
  Place niveau{};                                               // HistoireNiveau
};

}  // namespace zarn
