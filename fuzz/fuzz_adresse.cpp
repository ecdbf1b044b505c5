// libFuzzer target over the service-address rule, which reads what an environment variable or the
// settings screen hands over: it never fails on any bytes; the address it gives is accepted again
// as it is, and every byte outside ASCII in it was in the text (only a host changes, to ASCII).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "types/url.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
  const std::string_view texte(reinterpret_cast<const char*>(donnees), taille);
  const auto lue = zarn::adresse_de_service(texte);
  if (!lue) return 0;
  if (lue->empty()) std::abort();
  for (unsigned char c : *lue)
    if (c >= 0x80 && texte.find(static_cast<char>(c)) == std::string_view::npos) std::abort();
  const auto encore = zarn::adresse_de_service(*lue);
  if (!encore || *encore != *lue) std::abort();
  return 0;
}
