#pragma once
// The manager's prompt: one system message holding the task, the project's context sections
// and the summary of older exchanges, then the last exchanges as chat turns, then the author's
// message. Building it is pure; contexte_manager reads what it needs in one locked step.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "noyau/base/connexion.hpp"
#include "noyau/base/lectures.hpp"
#include "noyau/erreur.hpp"
#include "serveur/agent/demande.hpp"
#include "serveur/agent/fil.hpp"
#include "serveur/carte_histoire/monde.hpp"
#include "serveur/communs/fiches.hpp"
#include "serveur/ia/discussion.hpp"
#include "serveur/memoire/ecran.hpp"
#include "types/commandes/commande.hpp"

namespace zarn::manager {

using CommandesUtiles = std::vector<std::reference_wrapper<const CommandeAgent>>;

// Everything the prompt is built from.
struct EntreesManager {
  const agent::DemandeAgent& demande;
  const MangaLu& manga;
  const Monde& monde;
  const std::vector<Fiche>& fiches;
  const std::vector<Idee>& reserve;  // newest first
  std::string_view memoire;
  const std::vector<agent::Replique>& echanges;  // oldest first, at most 40
  const Ecran& ecran;
  const CommandesUtiles& commandes;
  std::string_view noms_existants;
};

// Skills go into the prompt when the message asks something: a final "?", or a question word.
bool demande_avis(std::string_view message);

std::vector<MessageIa> consigne_manager(const EntreesManager& e);

// "{outil} « {nom} » ({ou}) : {état en mots}" per stored action.
std::vector<std::string> lignes_actions(const std::vector<agent::ActionVue>& actions);

// The numbered parts, arcs and chapters the model refers to.
std::string chronologie(const Monde& monde);

// The names the author already has on these screens, cut to 4000 characters.
Resultat<std::string> noms_existants(Connexion& c, std::int64_t manga_id, const std::vector<GenreEcran>& ecrans);

// The commands offered to the model for this message and screen.
CommandesUtiles commandes_utiles(std::string_view message, std::string_view route);

// The whole prompt of a request, read on the locked connection; writes nothing.
Resultat<std::vector<MessageIa>> contexte_manager(Connexion& c, std::int64_t manga_id,
                                                  const agent::DemandeAgent& demande, const CommandesUtiles& commandes,
                                                  const Ecran& ecran);

}  // namespace zarn::manager
