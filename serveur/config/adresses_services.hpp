#pragma once
// Base addresses that point an outside service elsewhere (tests, self-hosting):
// ZARN_FOURNISSEUR_ADRESSE, ZARN_OPENROUTER_ADRESSE, ZARN_DICTEE_ADRESSE,
// ZARN_SPOTIFY_COMPTES_ADRESSE, ZARN_SPOTIFY_API_ADRESSE, ZARN_GOOGLE_ADRESSE.
#include <optional>
#include <string>

namespace zarn::config {

// The variable's value, trimmed and without trailing "/", when it is https:// or plain http to
// a loopback address; anything else is ignored with a warning.
std::optional<std::string> adresse_service(const char* variable);

// The variable's address when set and valid, else the service's own address.
std::string adresse_service_ou(const char* variable, std::string defaut);

}  // namespace zarn::config
