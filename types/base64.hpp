#pragma once
// Base64 both ways, on libsodium: the standard alphabet for pictures and packets, the URL-safe
// one for tokens. Only the one text that encodes given bytes is ever read back.
#include <cstddef>
#include <cstdint>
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
// The same appended to `sortie`: a large picture is written once, where it goes.
void ajouter_base64_standard(std::string& sortie, std::string_view octets);
// The length of the standard base64 of n bytes.
constexpr std::uint64_t longueur_base64_standard(std::uint64_t n) { return (n + 2) / 3 * 4; }
// Characters [debut, debut + n) of the standard base64 of the bytes (within its length), written
// at `sortie`: the text of a large picture handed out piece by piece, never held whole.
void extrait_base64_standard(std::string_view octets, std::uint64_t debut, char* sortie, std::size_t n);
// The bytes of standard base64 with canonical '=' padding and nothing else (no white space, no
// stray bits); nothing for any other text.
std::optional<std::string> lire_base64_standard(std::string_view b64);

// Standard base64 read as it comes, piece by piece, its bytes appended to `sortie` (which the
// reader never holds twice): the same rules as lire_base64_standard for the whole text.
class LecteurBase64 {
 public:
  explicit LecteurBase64(std::string& sortie) : sortie_(sortie) {}
  // False once the text read so far can be no canonical base64 (the rest need not be given).
  bool ajouter(std::string_view morceau);
  // Whether the whole text was canonical base64; its last bytes are appended then.
  bool finir();

 private:
  std::string& sortie_;
  char reste_[4] = {};
  std::size_t n_reste_ = 0;
  bool echec_ = false;
};

}  // namespace zarn
