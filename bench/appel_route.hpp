#pragma once
// A registered route called as the server calls it once routed, without the socket: the lock,
// the work and the reply written.
#include <stdexcept>
#include <string>

#include "serveur/http/routeur.hpp"

namespace zarn::bench {

inline ReponseHttp appeler_route(const http::Routeur& routeur, http::Methode methode, const std::string& chemin,
                                 const std::string& requete = {}, const std::string& corps = {}) {
  auto trouve = routeur.trouver(methode, chemin);
  if (trouve.issue != http::Routeur::Issue::Route) throw std::runtime_error("pas de route : " + chemin);
  http::Requete q;
  q.methode = methode;
  q.chemin = chemin;
  q.requete = requete;
  q.parametres = std::move(trouve.parametres);
  if (!corps.empty()) {
    q.entetes.emplace_back("content-type", "application/json");
    q.corps = corps;
  }
  return (*trouve.gestionnaire)(q);
}

}  // namespace zarn::bench
