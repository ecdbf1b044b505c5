#pragma once
// The routes of the own marketplace account, registered on the API router in their order.
#include <functional>

#include "serveur/discussion.hpp"
#include "serveur/http/routeur.hpp"
#include "serveur/mon_ia.hpp"

namespace zarn {

// The page shown in the browser at the end of a sign-in (language from the request headers).
using PageRetour = std::function<ReponseHttp(const http::Requete&, bool succes)>;

// `agent` is the server's chat object (the wrapped router), asked for `agent_disponible`.
void enregistrer_routes_ia(http::Routeur& routeur, std::shared_ptr<const EtatMonIa> mon_ia, DiscussionPartagee agent,
                           PageRetour page);

}  // namespace zarn
