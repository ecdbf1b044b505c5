#pragma once
// Every route of the JSON API as data: what the registered routes are checked against (method,
// path, body limit, session rule, event stream, where the handler runs).
#include <cstddef>
#include <span>
#include <string_view>

#include "serveur/http/routeur.hpp"

namespace zarn::http {

struct LigneRoute {
  std::string_view domaine;  // the feature area that owns the route
  Methode methode;
  std::string_view chemin;                     // full path, parameters in braces
  std::size_t limite;                          // body limit in bytes
  bool session;                                // false for the sign-in return routes, reached without the token
  bool flux;                                   // answers a server-sent event stream
  Execution execution = Execution::Bloquante;  // where its handler runs
};

std::span<const LigneRoute> table_routes();
const LigneRoute* chercher_route(Methode methode, std::string_view chemin);

}  // namespace zarn::http
