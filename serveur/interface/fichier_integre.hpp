#pragma once
// The table of the interface files built into the program; kept apart from the serving code so
// that the generated table compiles against this header alone.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace zarn {

// One built interface file. The table is sorted by `chemin` in byte order.
struct FichierIntegre {
  std::string_view chemin;  // relative, '/' separated, no leading '/'
  std::string_view octets;
  std::array<std::uint8_t, 32> empreinte;  // SHA-256 of the bytes
  // The same bytes compressed at build time, empty when the kind of file does not gain by it.
  std::string_view brotli;
  std::string_view gzip;
};

// The table generated at build time from the front end's output, linked into the program only
// (empty elsewhere, and when the build had no front end).
std::span<const FichierIntegre> fichiers_integres();

}  // namespace zarn
