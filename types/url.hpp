#pragma once
// Address helpers shared by the start, the sign-in flows and the outside-service clients.
#include <string>
#include <string_view>

namespace zarn {

// Percent-encodes every byte but A-Z a-z 0-9 - . _ ~ (upper-case hex digits).
std::string encoder_url(std::string_view texte);

// "https://" then at least one character and no white space, or a plain-http loopback
// address ("http://127.0.0.1" or "http://localhost", then nothing or ":" and a port).
bool adresse_nuage_valide(std::string_view adresse);

}  // namespace zarn
