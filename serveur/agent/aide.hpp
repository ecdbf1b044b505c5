#pragma once
// Help from any screen: the author asks a question, the small model answers in two sentences
// from what the author sees and, for an open project, from its memory. With a project, the facts
// and contradictions the model points out wait in the bible as proposals, and the exchange joins
// the agent's thread.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <tl/expected.hpp>

#include "noyau/base/lectures.hpp"
#include "noyau/erreur.hpp"
#include "serveur/bible/reponse_ia.hpp"
#include "serveur/etat.hpp"
#include "serveur/ia/discussion.hpp"
#include "serveur/memoire/ecran.hpp"
#include "types/json.hpp"
#include "types/place.hpp"

namespace zarn::agent {

// One turn of the help conversation the interface keeps.
struct EchangeAide {
  bool de_l_auteur = true;
  std::string texte;
};

struct DemandeAide {
  std::optional<std::int64_t> manga_id;
  std::string ecran;
  std::optional<Place> place;
  std::string lieu;
  std::string langue;
  std::vector<EchangeAide> echanges;  // oldest first, the question last
};

tl::expected<DemandeAide, std::string> demande_aide_depuis_json(const json::Json& corps);

extern const std::string_view TACHE_AIDE;

// The project read for the answer, with its memory.
struct ProjetAide {
  MangaLu manga;
  std::string memoire;
};

std::vector<MessageIa> messages_aide(const DemandeAide& demande, const Ecran& ecran,
                                     const std::optional<ProjetAide>& projet);

Resultat<TexteProposes> demander_aide(const EtatServeur& etat, const DemandeAide& demande);

}  // namespace zarn::agent
