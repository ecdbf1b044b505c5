#pragma once
// The agent's answer to one message: what it understands by itself runs at once; anything else
// goes to the large model with the project's context, read leniently, retried once when it does
// not read, run, and corrected once when actions were refused. Without a model the author gets
// a fixed text and a link to do the work by hand. Each database step holds the lock for itself
// alone: the model is awaited with the connection free.
#include <cstdint>

#include "noyau/abandon.hpp"
#include "noyau/erreur.hpp"
#include "serveur/agent/demande.hpp"
#include "serveur/agent/fil.hpp"
#include "serveur/etat.hpp"

namespace zarn::agent {

// When `abandon` is raised (the author left), the model call in flight stops and no other call
// or reading starts; the request ends with Agent "demande abandonnée". Nothing is stored, unless
// actions ran already: their exchange is stored with them, so that the thread shows them and
// they can be undone.
Resultat<VueFil> traiter_demande_agent(const EtatServeur& etat, std::int64_t manga_id, const DemandeAgent& demande,
                                       const Abandon* abandon = nullptr);

}  // namespace zarn::agent
