#pragma once
// Address helpers shared by the start, the request extractors, the sign-in flows and the
// outside-service clients, on Boost.URL.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

// A service address as Boost.URL reads it: a URI (RFC 3986) once each byte of a character outside
// ASCII is percent-encoded (as a client sends it), with an authority whose host is a name, an IPv4
// address or an IPv6 literal, not empty, and a port if any that port_de_service_valide accepts.
// Nothing for text that is not UTF-8 or holds a control character or Unicode white space, and for
// anything a URL reader would refuse at the first call (an unclosed "[", a bad escape, a "\\").
struct AdresseDecoupee {
  bool identifiants = false;  // "user@" before the host
  bool requete = false;
  bool fragment = false;
};
std::optional<AdresseDecoupee> decouper_adresse(std::string_view adresse);

// This computer as a plain-http service address gives it: "127.0.0.1", "localhost" or "[::1]",
// then nothing, or ":" and a port port_de_service_valide accepts; byte for byte.
bool hote_local_de_service(std::string_view hote_et_port);

// "https://" then what decouper_adresse reads, without user, query or fragment (a path may follow
// the host); or "http://" and this computer as hote_local_de_service reads it, nothing after. Byte
// for byte.
bool adresse_nuage_valide(std::string_view adresse);

}  // namespace zarn
