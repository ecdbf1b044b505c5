#include "types/base64.hpp"

#include <sodium.h>

namespace zarn {

namespace {

std::string encoder_base64(const unsigned char* octets, std::size_t n, int variante) {
  std::string sortie(sodium_base64_ENCODED_LEN(n, variante), '\0');
  sodium_bin2base64(sortie.data(), sortie.size(), octets, n, variante);
  sortie.resize(std::char_traits<char>::length(sortie.c_str()));
  return sortie;
}

// The decoder lets the unused bits of the last character through: only the one text that encodes
// the bytes is accepted.
std::optional<std::string> lire_base64_canonique(std::string_view b64, int variante) {
  std::string octets(b64.size() / 4 * 3 + 3, '\0');
  std::size_t n = 0;
  const char* fin = nullptr;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(octets.data()), octets.size(), b64.data(), b64.size(), nullptr,
                        &n, &fin, variante) != 0 ||
      fin != b64.data() + b64.size())
    return std::nullopt;
  octets.resize(n);
  if (encoder_base64(reinterpret_cast<const unsigned char*>(octets.data()), n, variante) != b64) return std::nullopt;
  return octets;
}

}  // namespace

std::string base64url(const unsigned char* octets, std::size_t n) {
  return encoder_base64(octets, n, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
}

std::string base64_standard(std::string_view octets) {
  return encoder_base64(reinterpret_cast<const unsigned char*>(octets.data()), octets.size(),
                        sodium_base64_VARIANT_ORIGINAL);
}

std::optional<std::string> lire_base64_standard(std::string_view b64) {
  return lire_base64_canonique(b64, sodium_base64_VARIANT_ORIGINAL);
}

std::optional<std::string> lire_base64url(std::string_view b64) {
  return lire_base64_canonique(b64, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
}

}  // namespace zarn
