#pragma once
// Base addresses that point an outside service elsewhere (tests, self-hosting):
// ZARN_FOURNISSEUR_ADRESSE, ZARN_OPENROUTER_ADRESSE, ZARN_DICTEE_ADRESSE,
// ZARN_SPOTIFY_COMPTES_ADRESSE, ZARN_SPOTIFY_API_ADRESSE, ZARN_GOOGLE_COMPTES_ADRESSE,
// ZARN_GOOGLE_JETON_ADRESSE, ZARN_GOOGLE_API_ADRESSE, ZARN_NUAGE_ADRESSE. An address set but
// refused turns its service off: it never falls back on the service's public address, where a
// mistyped address of the author's own server would send keys, tokens, speech or the story.
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "noyau/environnement.hpp"
#include "noyau/synchro/google/client_drive.hpp"

namespace zarn::config {

// Why a service is off: the variables whose address was refused (", " between names), which its
// status carries as `adresse_refusee`.
struct AdresseRefusee {
  std::string variables;
  bool operator==(const AdresseRefusee&) const = default;
};

// A service's base address as the start read it: the address in force, or its refusal.
using AdresseService = tl::expected<std::string, AdresseRefusee>;

// The rule on a value: trimmed, without trailing "/", kept as adresse_de_service gives it (https://,
// its host in ASCII form, or plain http to a loopback address); nothing when it is absent or
// blank; the refusal's reason otherwise.
tl::expected<std::optional<std::string>, std::string> verifier_adresse_service(
    const std::optional<std::string>& valeur);

// The same rule on the variable; set to a value that does not read (not UTF-8), refused.
tl::expected<std::optional<std::string>, std::string> lire_adresse_service(const char* variable);

// The log line of a refused address: the variable, the reason, then what stays off and why.
std::string message_adresse_refusee(std::string_view variable, std::string_view raison, std::string_view suite);

// One service's variables, read together: each one's address, nothing for one unset or blank
// (the service's own address then). One refused variable refuses them all (a service half
// elsewhere would still send its tokens out); each refusal is logged with `suite` (what stays
// off, and what is not sent).
tl::expected<std::vector<std::optional<std::string>>, AdresseRefusee> adresses_service(
    std::initializer_list<const char*> variables, std::string_view suite);

// One variable's address, else the service's own (`publique`); refused, the service stays off.
AdresseService adresse_service(const char* variable, std::string_view publique, std::string_view suite);

// Google's five addresses, the three hosts (accounts, token, API) each put elsewhere by its
// variable under the rule above; one refused, Google stays off.
tl::expected<google::AdressesGoogle, AdresseRefusee> adresses_google();

// The update manifest's rule, which keeps the path, the query and the fragment: an address that
// decouper_adresse reads (no white space or control character, a port if any that
// port_de_service_valide accepts), "https://" to any host (its host in ASCII form), or "http://"
// to this computer as hote_local_de_service reads it (127.0.0.1, localhost or [::1]). The reason
// of a refusal otherwise.
tl::expected<std::string, std::string> lire_adresse_maj(std::string_view adresse);
bool adresse_maj_acceptee(std::string_view adresse);

inline constexpr const char* VARIABLE_MAJ = "ZARN_MAJ_ADRESSE";

// The update address as given (ZARN_MAJ_ADRESSE, or a built-in one): trimmed, kept as the rule
// above gives it; nothing when unset or blank; a refused text, or a variable that does not read, is
// logged once with the variable and the reason, and refused: the engine then checks nowhere.
tl::expected<std::optional<std::string>, AdresseRefusee> adresse_maj(const VariableLue& variable);

}  // namespace zarn::config
