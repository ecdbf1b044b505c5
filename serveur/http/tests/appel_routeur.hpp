#pragma once
// Calls a route's handler straight from the router, as the server would after its guards: the
// target split into path and query, a JSON content type, the extra headers after it.
#include <stdexcept>
#include <string>

#include "serveur/http/routeur.hpp"
#include "types/entetes.hpp"

namespace zarn::test {

inline ReponseHttp appeler_routeur(const http::Routeur& routeur, http::Methode m, const std::string& cible,
                                   std::string corps = "", zarn::Entetes entetes = {}) {
  http::Requete r;
  r.methode = m;
  const auto q = cible.find('?');
  r.chemin = cible.substr(0, q);
  if (q != std::string::npos) r.requete = cible.substr(q + 1);
  r.corps = std::move(corps);
  r.entetes.emplace_back("content-type", "application/json");
  for (auto& e : entetes) r.entetes.push_back(std::move(e));
  auto c = routeur.trouver(m, r.chemin);
  if (c.issue != http::Routeur::Issue::Route) throw std::runtime_error("pas de route : " + cible);
  return (*c.gestionnaire)(r);
}

}  // namespace zarn::test
