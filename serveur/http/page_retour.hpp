#pragma once
// The small page that ends every browser sign-in, in the browser's language.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "serveur/http/reponse.hpp"
#include "types/entetes.hpp"

namespace zarn {

// Two lower-case letters from the first accept-language header, "fr" when unreadable.
std::string langue_page(const std::string* accept_language);

ReponseHttp page_retour_connexion(const Entetes& entetes, bool succes);

}  // namespace zarn
