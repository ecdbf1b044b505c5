#pragma once
// Bytes as lower-case hexadecimal digits (digests, tags).
#include <cstddef>
#include <string>
#include <string_view>

namespace zarn {

std::string en_hexa(const unsigned char* octets, std::size_t n);
inline std::string en_hexa(std::string_view octets) {
  return en_hexa(reinterpret_cast<const unsigned char*>(octets.data()), octets.size());
}

}  // namespace zarn
