#pragma once
// Random tokens, base64 and comparisons of secrets, on libsodium.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zarn {

// Unpadded base64url of the bytes.
std::string base64url(const unsigned char* octets, std::size_t n);
// The bytes of unpadded base64url and nothing else (no '=', no white space, no stray bits);
// nothing for any other text.
std::optional<std::string> lire_base64url(std::string_view b64);
// Standard base64 of the bytes (RFC 4648 section 4), padded with "=".
std::string base64_standard(std::string_view octets);
// The bytes of standard base64 with canonical '=' padding and nothing else (no white space, no
// stray bits); nothing for any other text.
std::optional<std::string> lire_base64_standard(std::string_view b64);
// n random bytes from the system's source, as unpadded base64url; nothing when the system
// has no random source at all.
std::optional<std::string> aleatoire_base64url(std::size_t n);
// PKCE S256 code challenge of a verifier: SHA-256 of its bytes, unpadded base64url (43
// characters). Every browser sign-in of the program uses it.
std::string defi_pkce(std::string_view verificateur);
// Same length and every byte equal, without stopping at the first difference.
bool egal_temps_constant(std::string_view a, std::string_view b);

}  // namespace zarn
