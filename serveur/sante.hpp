#pragma once
// GET /api/sante: the server answers, and says whether the agent and cloud dictation can work.
#include "noyau/reponse.hpp"
#include "serveur/etat.hpp"

namespace zarn {

ReponseHttp sante(const EtatServeur& etat);

}  // namespace zarn
