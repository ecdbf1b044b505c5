#pragma once
// Base addresses that point an outside service elsewhere (tests, self-hosting):
// ZARN_FOURNISSEUR_ADRESSE, ZARN_OPENROUTER_ADRESSE, ZARN_DICTEE_ADRESSE,
// ZARN_SPOTIFY_COMPTES_ADRESSE, ZARN_SPOTIFY_API_ADRESSE, ZARN_GOOGLE_COMPTES_ADRESSE,
// ZARN_GOOGLE_JETON_ADRESSE, ZARN_GOOGLE_API_ADRESSE.
#include <optional>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "noyau/synchro/google/client_drive.hpp"

namespace zarn::config {

// The variable's value, trimmed and without trailing "/", when it is https:// or plain http to
// a loopback address; nothing when it is unset or blank; the refusal's reason otherwise, for a
// caller that must not fall back on the service's own address.
tl::expected<std::optional<std::string>, std::string> lire_adresse_service(const char* variable);

// The same, a refused address ignored with a warning.
std::optional<std::string> adresse_service(const char* variable);

// The variable's address when set and valid, else the service's own address.
std::string adresse_service_ou(const char* variable, std::string defaut);

// Google's five addresses, each of the three hosts (accounts, token, API) put elsewhere by its
// variable under the rule of adresse_service.
google::AdressesGoogle adresses_google();

// The update manifest's rule, which keeps the path: no white space (Unicode) or control
// character anywhere, and "https://" with at least one byte after it, or "http://" to a local
// host (127.0.0.1, localhost or [::1], any port).
bool adresse_maj_acceptee(std::string_view adresse);

// The update address as given (ZARN_MAJ_ADRESSE, or a built-in one): trimmed, kept when the rule
// above holds; a refused non-blank text is logged once.
std::optional<std::string> adresse_maj(std::optional<std::string_view> texte);

}  // namespace zarn::config
