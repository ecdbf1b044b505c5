#pragma once
// Random tokens and comparisons of secrets, on libsodium. Base64 itself is types/base64.hpp,
// included here for the callers that make tokens.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "types/base64.hpp"

namespace zarn {

// n random bytes from the system's source, as unpadded base64url; nothing when the system
// has no random source at all.
std::optional<std::string> aleatoire_base64url(std::size_t n);
// PKCE S256 code challenge of a verifier: SHA-256 of its bytes, unpadded base64url (43
// characters). Every browser sign-in of the program uses it.
std::string defi_pkce(std::string_view verificateur);
// Same length and every byte equal, without stopping at the first difference.
bool egal_temps_constant(std::string_view a, std::string_view b);

}  // namespace zarn
