#pragma once
// The rebound: the agent reacts to the newest idea of the notebook in a few short blocks and one
// closing question. It changes nothing in the project; the exchange goes to the discussion
// history.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "serveur/etat.hpp"
#include "serveur/idees/blocs_agent.hpp"
#include "serveur/lectures/contexte_seance.hpp"

namespace zarn {

extern const std::string_view TACHE_REBOND;

// The system and user messages for the newest idea of a notebook that is not empty.
std::vector<MessageIa> messages_rebond(const ContexteSeance& x);

// The whole reply as one JSON document (an array of blocks, or an object with "blocs"): at most
// four blocks that are not questions, in order, then the last question that is not blank.
// Agent "réponse illisible" when nothing is left.
Resultat<std::vector<BlocAgent>> lire_blocs_rebond(std::string_view reponse);

// The texts of the text blocks, one per line, for the history; empty for diagrams only.
std::string texte_blocs_rebond(const std::vector<BlocAgent>& blocs);

// The refusal of an empty notebook: its sentence never changes.
inline constexpr std::string_view CARNET_VIDE = "carnet_vide";

// CleAgent without a chat object, before anything is read; "Le carnet est vide." (CARNET_VIDE)
// for an empty notebook. Reads, then calls the model with no lock held, then stores the exchange.
Resultat<std::vector<BlocAgent>> rebondir_seance(const EtatServeur& etat, std::int64_t manga_id, std::int64_t seance_id,
                                                 std::string_view langue);

}  // namespace zarn
