#pragma once
// Address helpers shared by the start, the request extractors, the sign-in flows and the
// outside-service clients, on Boost.URL.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tl/expected.hpp>

namespace zarn {

// Percent-encodes every byte but A-Z a-z 0-9 - . _ ~ (upper-case hex digits).
std::string encoder_url(std::string_view texte);

// Percent-decoding; nothing when an escape is malformed. `plus_espace`: "+" stands for a space
// (query strings).
std::optional<std::string> decoder_pourcent(std::string_view texte, bool plus_espace);

// The (name, value) pairs of a raw query ("a=1&b=x+y"), decoded, in order, repeats kept; a pair
// without "=" has an empty value. Nothing when an escape is malformed.
using ParametresRequete = std::vector<std::pair<std::string, std::string>>;
std::optional<ParametresRequete> lire_requete(std::string_view requete);

// A service's port as an address gives it after ":": one to five digits, from 1 to 65535 (a
// mistyped port is refused where it is set, not at the first call).
bool port_de_service_valide(std::string_view chiffres);

// The one rule on a host name in ASCII form, whatever script it was written in: at most 253
// characters, labels of 1 to 63 letters, digits and hyphens, no hyphen at either end, and an
// "xn--" label only when it is the ASCII form of an internationalised one. The reason of the
// refusal, in French, otherwise.
std::optional<std::string> raison_nom_hote(std::string_view nom);

// A service address as Boost.URL reads it: a URI (RFC 3986) once each byte of a character outside
// ASCII is percent-encoded (as a client sends it), with an authority whose host is a name, an IPv4
// address or an IPv6 literal, not empty, and a port if any that port_de_service_valide accepts. A
// host name is read by raison_nom_hote; one written with characters outside ASCII is an
// internationalised name: taken in its ASCII form (IDNA, "bücher.example" as
// "xn--bcher-kva.example", full-width letters as their ASCII ones) when that form is one the rule
// takes, refused otherwise; a host holding a percent escape is refused (it would name another
// host once decoded). Refused too:
// text that is not UTF-8 or holds a control character or Unicode white space, and anything a URL
// reader would refuse at the first call (an unclosed "[", a bad escape, a "\\"). The refusal is
// the reason, in French, as a log line or a status gives it after the variable's name.
struct AdresseDecoupee {
  std::string adresse;        // as given, but its host in ASCII form
  bool identifiants = false;  // "user@" before the host
  bool requete = false;
  bool fragment = false;
};
tl::expected<AdresseDecoupee, std::string> decouper_adresse(std::string_view adresse);

// This computer as a plain-http service address gives it: "127.0.0.1", "localhost" or "[::1]",
// then nothing, or ":" and a port port_de_service_valide accepts; byte for byte.
bool hote_local_de_service(std::string_view hote_et_port);

// The address a service is called at: "https://" then what decouper_adresse reads, without user,
// query or fragment (a path may follow the host), its host in ASCII form; or "http://" and this
// computer as hote_local_de_service reads it, nothing after. The reason of a refusal otherwise.
tl::expected<std::string, std::string> adresse_de_service(std::string_view adresse);

// adresse_de_service accepts it.
bool adresse_nuage_valide(std::string_view adresse);

// The reason of a refusal of the scheme, and of plain http elsewhere than on this computer.
inline constexpr std::string_view RAISON_SCHEMA = "https:// ou http:// local seulement";
inline constexpr std::string_view RAISON_IDENTIFIANTS = "identifiants (…@) refusés dans l'adresse";
inline constexpr std::string_view RAISON_HTTP_DISTANT =
    "http:// vers cet ordinateur seulement (127.0.0.1, localhost ou [::1]) ; ailleurs, https://";

}  // namespace zarn
