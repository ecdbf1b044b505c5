#pragma once
// Base64 both ways, on libsodium: the standard alphabet for pictures and packets, the URL-safe
// one for tokens. Only the one text that encodes given bytes is ever read back.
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

}  // namespace zarn
