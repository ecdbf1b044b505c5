#pragma once
// The Google routes under /api/google. Every one that changes something answers 200 with the whole
// status, a failure showing as the short code in `erreur`; the key reading answers 404 without a
// key, and the sign-in return answers the browser with the return page.
#include <optional>
#include <string>

#include "serveur/communs/source_base.hpp"
#include "serveur/etat.hpp"
#include "serveur/google/etat.hpp"
#include "serveur/http/routeur.hpp"

namespace zarn {

// GET /api/google's body, 200: the state's snapshot and the pictures to replace, read through
// `source`; `refus` in `erreur`, when given, is the refusal of this request alone.
ReponseHttp repondre_statut_google(google::EtatGoogle& g, const SourceBase& source,
                                   std::optional<std::string> refus = std::nullopt);

void inscrire_routes_google(http::Routeur& r, const EtatServeur& etat);

}  // namespace zarn
