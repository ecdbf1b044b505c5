// libFuzzer target over the word-processor and e-book readers: the bytes as a DOCX, an ODT
// and an EPUB, under small bounds so that a bomb stays cheap and a bound that fails shows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "import/lecture/documents.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
  using namespace zarn;
  const std::string_view octets(reinterpret_cast<const char*>(donnees), taille);
  const BudgetArchive budget{.limite_entree = 1 << 20, .reste = 4 << 20};
  const auto borne = [&](const TexteLu& lu) {
    if (lu && lu->size() > budget.reste) std::abort();
  };
  borne(lire_docx(octets, budget));
  borne(lire_odt(octets, budget));
  borne(lire_epub(octets, budget));
  return 0;
}
