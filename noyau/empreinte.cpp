/*
 * Feeds bytes to one OpenSSL digest context that each object owns from construction to
 * destruction; the two free functions run the whole create, feed and finish sequence on a single
 * buffer.
 */
#include "noyau/empreinte.hpp"

#include <new>

#include <openssl/evp.h>

#include "types/hexa.hpp"

namespace zarn {

Sha256::Sha256() : ctx_(EVP_MD_CTX_new()) {
  if (!ctx_ || EVP_DigestInit_ex(ctx_, EVP_sha256(), nullptr) != 1) throw std::bad_alloc();
}

Sha256::~Sha256() { EVP_MD_CTX_free(ctx_); }

void Sha256::ajouter(const void* donnees, std::size_t n) {
  // An empty piece adds nothing to a digest, so a null pointer with n at 0 never reaches OpenSSL.
  if (n > 0) EVP_DigestUpdate(ctx_, donnees, n);
}

std::array<unsigned char, 32> Sha256::finir() {
  std::array<unsigned char, 32> d{};
  unsigned int n = 0;
  EVP_DigestFinal_ex(ctx_, d.data(), &n);
  return d;
}

std::string Sha256::hex() {
  auto d = finir();
  return en_hexa(d.data(), d.size());
}

std::array<unsigned char, 32> sha256(std::string_view octets) {
  Sha256 h;
  h.ajouter(octets);
  return h.finir();
}

std::string empreinte_hex(std::string_view octets) {
  Sha256 h;
  h.ajouter(octets);
  return h.hex();
}

}  // namespace zarn
