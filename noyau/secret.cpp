#include "noyau/secret.hpp"

#include <vector>

#include <sodium.h>

#include "noyau/empreinte.hpp"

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

std::optional<std::string> aleatoire_base64url(std::size_t n) {
  // Idempotent and thread-safe; it only fails when the system has no random source at all.
  if (sodium_init() < 0) return std::nullopt;
  std::vector<unsigned char> octets(n);
  randombytes_buf(octets.data(), n);
  auto texte = base64url(octets.data(), n);
  sodium_memzero(octets.data(), n);
  return texte;
}

bool egal_temps_constant(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  if (a.empty()) return true;
  return sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string defi_pkce(std::string_view verificateur) {
  const auto empreinte = sha256(verificateur);
  return base64url(empreinte.data(), empreinte.size());
}

}  // namespace zarn
