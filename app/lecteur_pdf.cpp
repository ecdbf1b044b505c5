#include "app/lecteur_pdf.hpp"

#include <dlfcn.h>

#include <filesystem>
#include <string>

#include "app/pdf/appel.hpp"
#include "noyau/module.hpp"
#include "types/casse.hpp"

namespace zarn::lecteur_pdf {

namespace {

void ajouter_page(void* contexte, const char* texte, std::size_t longueur) {
  auto& sortie = *static_cast<std::string*>(contexte);
  sortie.append(texte, longueur);
  sortie += '\n';
}

}  // namespace

TexteLu lire_par_module(std::string_view octets) {
  // The PDF library's symbols stay inside the module.
  const auto module = ouvrir_module(NOM_MODULE);
  if (!module) return EchecLecture(CodeLecture::Abime);
  const auto lire = reinterpret_cast<ZarnLirePdf>(::dlsym(*module, ZARN_SYMBOLE_PDF));
  if (!lire) return EchecLecture(CodeLecture::Abime);
  std::string sortie;
  switch (lire(ZARN_PDF_VERSION, octets.data(), octets.size(), ajouter_page, &sortie)) {
    case ZARN_PDF_LU: break;
    case ZARN_PDF_CHIFFRE: return EchecLecture(CodeLecture::Protege);
    default: return EchecLecture(CodeLecture::Abime);
  }
  // No page, every page failed, or only white space: a scanned book.
  if (que_des_blancs(sortie)) return EchecLecture(CodeLecture::PdfImage);
  return sortie;
}

}  // namespace zarn::lecteur_pdf
