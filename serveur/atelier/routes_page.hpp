#pragma once
#include "noyau/base/base.hpp"
#include "serveur/http/routeur.hpp"

namespace zarn {

// The workshop's page form beside the whole state: its read, the box by pages, and the same
// writes as the workshop's routes answering the page form.
void inscrire_routes_page_atelier(http::Routeur& r, const BasePartagee& base);

}  // namespace zarn
