#pragma once
// The session token: made once per start, shared read-only by the session guard, and written
// to `jeton-session` for a second instance to find.
#include <cstdint>
#include <memory>
#include <string>

namespace zarn {

struct JetonSession {
  std::string jeton;       // 43 characters of unpadded base64url
  std::uint16_t port = 0;  // the port actually bound: the guard checks Host against it
};

using JetonPartage = std::shared_ptr<const JetonSession>;

// 32 random bytes from the system's random source, as unpadded base64url (43 characters).
std::string generer_jeton();

}  // namespace zarn
