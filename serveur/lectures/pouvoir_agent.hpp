#pragma once
// The power agent: the author's message, one model call between two holds of the database
// lock, and proposals stored as pending. It frames and co-creates; it never writes to a system.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "noyau/base/base.hpp"
#include "noyau/base/lectures.hpp"
#include "serveur/ia/discussion.hpp"
#include "types/enregistrement.hpp"
#include "types/json_enregistrement.hpp"
#include "types/pouvoir/etat.hpp"

namespace zarn {

// The request; every key optional.
struct DemandePouvoir {
  std::string message{};
  std::string etape{};                       // the step of the screen's guided path, as free text
  std::optional<std::int64_t> systeme_id{};  // the system the author is looking at
};
json::Lu lire_valeur(const json::JsonOrdonne& valeur, DemandePouvoir& demande);

// The model's reply once read, then the route's answer (with the proposals as stored).
struct ReponseAgentPouvoir {
  std::string texte{};
  std::optional<std::string> question{};
  std::vector<PropositionPouvoir> propositions{};  // at most 4
};
void champs_json(EcrivainJson& e, const ReponseAgentPouvoir& reponse);

// What the model is given besides the request.
struct ContexteAgentPouvoir {
  MangaLu manga;
  EtatPouvoir etat;
  std::string memoire;
};
// Introuvable for a missing manga. The memory is the agent's own, as on the power screen, for the
// author's request. Runs under the caller's lock.
Resultat<ContexteAgentPouvoir> charger_contexte_agent_pouvoir(Connexion& c, std::int64_t manga_id,
                                                              const DemandePouvoir& demande);

// The system message then the user message, in that order.
// The task closing the agent's system message: its role, its limits and the reply's JSON shape.
extern const std::string_view TACHE_AGENT_POUVOIR;

std::vector<MessageIa> messages_agent_pouvoir(const ContexteAgentPouvoir& contexte, const DemandePouvoir& demande);

// The reply text read leniently: the object between the first "{" and the last "}", or plain
// prose (its first 1500 characters) when there is no object and it does not start with "{".
// Agent "réponse illisible" or "réponse vide" otherwise. Proposals name their system by name;
// `defaut` (else the manga's only system) stands in when the name matches none. Reads no base.
Resultat<ReponseAgentPouvoir> lire_reponse_agent_pouvoir(std::string_view reponse, const EtatPouvoir& etat,
                                                         std::optional<std::int64_t> defaut);

// The whole exchange: context under the lock, the model call outside it, the proposals stored
// under the lock again. The chat object's failure is passed on unchanged.
Resultat<ReponseAgentPouvoir> demander_agent_pouvoir(const BasePartagee& base, const Discussion& discussion,
                                                     std::int64_t manga_id, const DemandePouvoir& demande,
                                                     std::string_view langue);

}  // namespace zarn
