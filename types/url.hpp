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

// "https://" then at least one character and no Unicode white space, '#', '?', '@' or '\\' (a path
// may follow the host), or a plain-http loopback address ("http://127.0.0.1" or "http://localhost",
// then nothing, or ":" and digits, none at all included), compared byte for byte.
bool adresse_nuage_valide(std::string_view adresse);

}  // namespace zarn
