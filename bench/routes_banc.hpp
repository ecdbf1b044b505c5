#pragma once
// The process's real route handlers on a benchmark's database, called without a socket, as the
// server calls them once a request is routed.
#include <string>

#include "bench/appel_route.hpp"
#include "noyau/base/base.hpp"
#include "serveur/fonctionnalites.hpp"

namespace zarn::bench {

class RoutesBanc {
 public:
  explicit RoutesBanc(const BasePartagee& base) : routeur_(routeur_api(etat_de(base))) {}

  // The registered handler of a GET path, with its raw query.
  ReponseHttp get(const std::string& chemin, const std::string& requete = {}) const {
    return appeler_route(routeur_, http::Methode::Get, chemin, requete);
  }

 private:
  static EtatServeur etat_de(const BasePartagee& base) {
    EtatServeur etat;
    etat.base = base;
    return etat;
  }
  http::Routeur routeur_;
};

}  // namespace zarn::bench
