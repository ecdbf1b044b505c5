/*
 * Writes each byte as two digits, high half first, so 0x0F gives "0f" and its zero stays.
 */
#include "types/hexa.hpp"

namespace zarn {

std::string en_hexa(const unsigned char* octets, std::size_t n) {
  static constexpr char CHIFFRES[] = "0123456789abcdef";
  std::string s;
  s.reserve(2 * n);
  for (std::size_t i = 0; i < n; ++i) {
    s += CHIFFRES[octets[i] >> 4];
    s += CHIFFRES[octets[i] & 0xF];
  }
  return s;
}

}  // namespace zarn
