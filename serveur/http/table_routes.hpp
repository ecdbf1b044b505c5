#pragma once
// Every route of the JSON API as data: the truth the router is checked against. A feature
// registers its handler under a path of this table and gets the body limit written here.
#include <cstddef>
#include <span>
#include <string_view>

#include "serveur/http/methode.hpp"

namespace zarn::http {

inline constexpr std::size_t LIMITE_DEFAUT = 2 * 1024 * 1024;

struct LigneRoute {
  std::string_view domaine;  // the feature area that owns the route
  Methode methode;
  std::string_view chemin;   // full path, parameters in braces
  std::size_t limite;        // body limit in bytes
  bool session;              // false for the sign-in return routes, reached without the cookie
  bool flux;                 // answers a server-sent event stream
};

std::span<const LigneRoute> table_routes();
const LigneRoute* chercher_route(Methode methode, std::string_view chemin);

}  // namespace zarn::http
