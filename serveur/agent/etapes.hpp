#pragma once
// The database steps of an agent request that end it: each runs on the locked connection and
// stores exactly one exchange, then gives the refreshed thread.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "noyau/base/connexion.hpp"
#include "noyau/erreur.hpp"
#include "serveur/agent/actions.hpp"
#include "serveur/agent/demande.hpp"
#include "serveur/agent/fil.hpp"
#include "serveur/communs/choix.hpp"
#include "types/commandes/objets.hpp"

namespace zarn::agent {

// Actions found without a model, run now; the answer is their summary.
Resultat<VueFil> executer_et_garder(Connexion& c, std::int64_t manga_id, const DemandeAgent& demande,
                                    const std::vector<json::Json>& actions, const EndroitAction& endroit,
                                    const ContexteActions& contexte);

// A question and its choices, nothing run.
Resultat<VueFil> garder_sans_action(Connexion& c, std::int64_t manga_id, const DemandeAgent& demande,
                                    const std::string& question, const std::vector<ChoixAgent>& choix);

// No model answered: `texte` says why, one navigation action leads to the screen where the work
// is done by hand, and the actions understood locally are offered as the exact choice, not run.
Resultat<VueFil> proposer_faire_a_la_main(Connexion& c, std::int64_t manga_id, const DemandeAgent& demande,
                                          GenreEcran ecran, std::string_view texte,
                                          const std::vector<json::Json>& actions_locales);

// The model's answer: when every action of the run was refused, the text is their summary.
Resultat<VueFil> garder_reponse_manager(Connexion& c, std::int64_t manga_id, const DemandeAgent& demande,
                                        std::string_view texte, const std::optional<std::string>& question,
                                        const LotActions& lot, const std::vector<ChoixAgent>& choix);

}  // namespace zarn::agent
