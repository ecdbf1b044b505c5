#pragma once
// The process's real route handlers on a benchmark's database, called without a socket, as the
// server calls them once a request is routed.
#include <filesystem>
#include <string>

#include "bench/appel_route.hpp"
#include "noyau/base/base.hpp"
#include "serveur/fonctionnalites.hpp"

namespace zarn::bench {

class RoutesBanc {
 public:
  // `rendus`: where the SVG renderer keeps its drawings and marks; none when empty.
  explicit RoutesBanc(const BasePartagee& base, const std::filesystem::path& rendus = {})
      : routeur_(routeur_api(etat_de(base, rendus))) {}

  // The registered handler of a GET path, with its raw query.
  ReponseHttp get(const std::string& chemin, const std::string& requete = {}) const {
    return appeler_route(routeur_, http::Methode::Get, chemin, requete);
  }

 private:
  static EtatServeur etat_de(const BasePartagee& base, const std::filesystem::path& rendus) {
    EtatServeur etat;
    etat.base = base;
    etat.rendu_svg = std::make_shared<const RenduSvg>(reglages_rendu_du_programme(rendus));
    return etat;
  }
  http::Routeur routeur_;
};

}  // namespace zarn::bench
