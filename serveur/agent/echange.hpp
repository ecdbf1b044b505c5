#pragma once
// The step that ends every agent request that produced something: the exchange stored with its
// answer, question, actions and choices, and the refreshed thread.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "noyau/base/connexion.hpp"
#include "noyau/erreur.hpp"
#include "serveur/agent/actions.hpp"
#include "serveur/agent/fil.hpp"
#include "serveur/communs/choix.hpp"

namespace zarn::agent {

// `texte` empty after trimming, or a run that stopped on a failure: the summary of the actions and
// that failure (bilan_du_lot), or "…" when none ran. `choix` come
// after the alternatives the tools offered. The view carries the run's `aller` and the number of
// plain proposals of this exchange.
Resultat<VueFil> garder_echange_agent(Connexion& c, std::int64_t manga_id, std::string_view message,
                                      std::string_view lieu, std::string_view texte,
                                      const std::optional<std::string>& question, const LotActions& actions_menees,
                                      const std::vector<ChoixAgent>& choix);

// The first line of a text (without its "\r"), trimmed and cut to 120 characters.
std::string premiere_ligne(std::string_view texte);

}  // namespace zarn::agent
