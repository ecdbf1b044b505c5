#pragma once
// The one SHA-256 of the program, incremental, on OpenSSL (it uses the CPU's SHA instructions
// where there are some, which matters for project files of hundreds of megabytes).
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

struct evp_md_ctx_st;

namespace zarn {

class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;
  void ajouter(const void* donnees, std::size_t n);
  void ajouter(std::string_view s) { ajouter(s.data(), s.size()); }
  // The digest; the object cannot be fed afterwards.
  std::array<unsigned char, 32> finir();
  // 64 lower-case hexadecimal digits; the object cannot be fed afterwards.
  std::string hex();

 private:
  evp_md_ctx_st* ctx_;
};

std::array<unsigned char, 32> sha256(std::string_view octets);
std::string empreinte_hex(std::string_view octets);

}  // namespace zarn
