#pragma once
// The shape every save route of both workshops has: the manga from the path, then the body by
// its reader, then the operation (which reloads the page) in one avec_base.
#include "noyau/base/base.hpp"
#include "serveur/http/reponse.hpp"
#include "serveur/http/requete.hpp"

namespace zarn {

template <class Lecteur, class Operation>
http::Gestionnaire route_corps(const BasePartagee& base, Lecteur lire, Operation operation) {
  return [base, lire, operation](const http::Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    auto corps = TRY(http::corps_lu(q, lire));
    return repondre(avec_base(base, [&](Connexion& c) { return operation(c, manga, corps); }));
  };
}

}  // namespace zarn
