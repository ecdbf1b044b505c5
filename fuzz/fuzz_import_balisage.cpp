// libFuzzer target over the tolerant markup scan and what the readers build on it: the page
// reader, the word-processor and e-book piece handlers, references and attributes. Every
// piece must lie inside the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "import/lecture/balisage.hpp"
#include "import/lecture/documents.hpp"
#include "import/lecture/entites.hpp"
#include "import/lecture/html.hpp"

namespace {

void dedans(std::string_view tout, std::string_view partie) {
  if (partie.empty()) return;
  if (partie.data() < tout.data() || partie.data() + partie.size() > tout.data() + tout.size()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
  using namespace zarn;
  const std::string_view texte(reinterpret_cast<const char*>(donnees), taille);
  EtatHtml html;
  EtatDocx docx;
  EtatOdt odt;
  EtatEpub epub;
  parcourir_balisage(texte, [&](const MorceauHtml& m) {
    dedans(texte, m.nom);
    dedans(texte, m.attributs);
    dedans(texte, m.texte);
    if (const auto v = lire_attribut(m.attributs, "id")) dedans(m.attributs, *v);
    traiter_morceau_html(m, html);
    traiter_morceau_docx(m, docx);
    traiter_morceau_odt(m, odt);
    traiter_morceau_conteneur(m, epub);
    traiter_morceau_opf(m, epub);
  });
  // A decoded text never grows: each reference is longer than the character it writes.
  if (decoder_entites(texte).size() > texte.size()) std::abort();
  (void)decoder_pourcents(texte);
  return 0;
}
