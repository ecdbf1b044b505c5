#pragma once
// Facts proposed to the story bible by the agent (its tools and the help route): stored as
// proposals the author accepts or not, never twice with the same text, with the source they
// name ("[fiche Lune, scène 2]", "chapitre 3") tied to its sheet or chapter when it has one.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "noyau/base/connexion.hpp"
#include "noyau/erreur.hpp"

namespace zarn {

struct PropositionFait {
  std::string classe;
  std::string texte;
  std::string source;
  bool contradiction = false;
};

// The default class of a fact proposed without one.
inline constexpr std::string_view CLASSE_FAIT_PAR_DEFAUT = "regles";

// The number of facts inserted; stops at the first failure.
Resultat<std::uint64_t> proposer_fait(Connexion& c, std::int64_t manga_id, const std::vector<PropositionFait>& faits);

struct CibleDesignee {
  std::optional<std::string> genre;  // "fiche" or "chapitre"
  std::optional<std::int64_t> id;
};

// "fiche Lune, …" names a sheet by its folded name; "chapitre 3" the third chapter in story order.
Resultat<CibleDesignee> trouver_cible_designee(Connexion& c, std::int64_t manga_id, std::string_view texte);

}  // namespace zarn
