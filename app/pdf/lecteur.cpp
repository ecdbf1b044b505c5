// The PDF module: the PDF library's four operations as the reader needs them (load from memory,
// encryption test, pages in order, text of one page). Loaded only by the reader's child.
#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page.h>

#include "app/pdf/appel.hpp"

namespace {

// The library's complaints go nowhere but into this count: a page that gives no text and made
// the library complain could not be read.
void compter_plainte(const std::string&, void* compteur) { ++*static_cast<std::size_t*>(compteur); }
void taire(const std::string&, void*) {}

// The library's hook is process-wide: it points at this call's count only while the call runs.
class Plaintes {
 public:
  Plaintes() { poppler::set_debug_error_function(compter_plainte, &nombre); }
  ~Plaintes() { poppler::set_debug_error_function(taire, nullptr); }
  Plaintes(const Plaintes&) = delete;
  Plaintes& operator=(const Plaintes&) = delete;
  std::size_t nombre = 0;
};

bool delimiteur(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\0' || c == '/' || c == '<' ||
         c == '>' || c == '[' || c == ']' || c == '(' || c == ')';
}

bool nomme_encrypt(std::string_view dictionnaire) {
  constexpr std::string_view cle = "/Encrypt";
  for (std::size_t i = dictionnaire.find(cle); i != std::string_view::npos; i = dictionnaire.find(cle, i + 1)) {
    const std::size_t apres = i + cle.size();
    if (apres == dictionnaire.size() || delimiteur(dictionnaire[apres])) return true;
  }
  return false;
}

// Whether the trailer that "startxref" leads to (a trailer dictionary, or the dictionary of a
// cross-reference stream) names an encryption dictionary. The library refuses to load a
// document that needs a password without saying why; this tells an encrypted file from a
// damaged one then.
bool annonce_chiffrement(std::string_view o) {
  constexpr std::size_t PORTEE = 1 << 16;
  const std::size_t startxref = o.rfind("startxref");
  if (startxref == std::string_view::npos) return false;
  std::size_t i = startxref + 9;
  while (i < o.size() && delimiteur(o[i])) ++i;
  std::uint64_t decalage = 0;
  const std::size_t debut_nombre = i;
  for (; i < o.size() && i - debut_nombre < 20 && o[i] >= '0' && o[i] <= '9'; ++i)
    decalage = decalage * 10 + static_cast<std::uint64_t>(o[i] - '0');
  if (i == debut_nombre || decalage >= startxref) return false;
  const std::string_view section = o.substr(decalage, startxref - decalage);
  if (section.starts_with("xref")) {
    const std::size_t trailer = section.rfind("trailer");
    return trailer != std::string_view::npos && nomme_encrypt(section.substr(trailer, PORTEE));
  }
  const std::string_view objet = section.substr(0, PORTEE);
  return nomme_encrypt(objet.substr(0, objet.find("stream")));
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int zarn_lire_pdf(int version, const char* octets, std::size_t taille,
                                                                    void (*page)(void*, const char*, std::size_t),
                                                                    void* contexte) {
  if (version != ZARN_PDF_VERSION) return ZARN_PDF_VERSION_AUTRE;
  if (taille > static_cast<std::size_t>(INT_MAX)) return ZARN_PDF_ILLISIBLE;
  Plaintes plaintes;
  std::unique_ptr<poppler::document> doc(poppler::document::load_from_raw_data(octets, static_cast<int>(taille)));
  if (!doc) return annonce_chiffrement(std::string_view(octets, taille)) ? ZARN_PDF_CHIFFRE : ZARN_PDF_ILLISIBLE;
  // No password is tried, not even the empty one: an encrypted manuscript is the author's to open.
  if (doc->is_encrypted() || doc->is_locked()) return ZARN_PDF_CHIFFRE;
  const int pages = doc->pages();
  for (int i = 0; i < pages; ++i) {
    plaintes.nombre = 0;
    std::unique_ptr<poppler::page> p(doc->create_page(i));
    if (!p) continue;  // a page that cannot be read is skipped
    // Content order; the library ends each line with a line feed and the page with a form feed,
    // which is its page separator and not the page's text.
    const auto texte = p->text(poppler::rectf(), poppler::page::raw_order_layout).to_utf8();
    std::string_view t(texte.data(), texte.size());
    if (t.ends_with('\f')) t.remove_suffix(1);
    // A page that gives nothing while the library complained (missing resources or content)
    // is a failed page, skipped; a page that is merely empty is still handed over.
    if (t.empty() && plaintes.nombre > 0) continue;
    page(contexte, t.data(), t.size());
  }
  return ZARN_PDF_LU;
}
