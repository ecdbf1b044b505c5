// The PDF reader's two sides over a bounded child (noyau/enfant_borne.hpp): the parent starts
// it, feeds it and reads it; the child answers one byte of outcome, then the text when the
// outcome is ISSUE_TEXTE.
#include "import/lecture/pdf.hpp"

#include <unistd.h>

#include <string>

#include "noyau/enfant_borne.hpp"

namespace zarn {

namespace {

constexpr char ISSUE_TEXTE = 'T';

char issue_de(CodeLecture code) {
  switch (code) {
    case CodeLecture::Protege: return 'P';
    case CodeLecture::PdfImage: return 'I';
    case CodeLecture::TropGros: return 'G';
    default: return 'A';
  }
}

TexteLu issue(const std::string& sortie) {
  if (sortie.empty()) return EchecLecture(CodeLecture::Abime);
  switch (sortie[0]) {
    case ISSUE_TEXTE: return sortie.substr(1);
    case 'P': return EchecLecture(CodeLecture::Protege);
    case 'I': return EchecLecture(CodeLecture::PdfImage);
    case 'G': return EchecLecture(CodeLecture::TropGros);
    default: return EchecLecture(CodeLecture::Abime);
  }
}

}  // namespace

int servir_lecteur_pdf(std::string_view parent, const std::function<TexteLu(std::string_view)>& lire) {
  if (!lier_au_parent(parent)) return 2;
  auto octets = lire_entree_standard();
  if (!octets) return 2;
  const TexteLu lu = lire(*octets);
  *octets = std::string();
  const bool ecrit = lu ? ecrire_sortie_standard(std::string_view(&ISSUE_TEXTE, 1)) && ecrire_sortie_standard(*lu)
                        : ecrire_sortie_standard(std::string(1, issue_de(lu.error())));
  return ecrit ? 0 : 2;
}

LecteurPdf lecteur_pdf_du_programme() {
  std::error_code ec;
  return LecteurPdf{.programme = std::filesystem::read_symlink("/proc/self/exe", ec)};
}

TexteLu lire_pdf(std::string_view octets, const LecteurPdf& lecteur, const Veille& veille) {
  const std::string arguments[] = {std::string(ARGUMENT_LECTEUR_PDF), std::to_string(::getpid())};
  // One byte of outcome, then the text.
  const BornesEnfant bornes{.memoire = lecteur.memoire,
                            .processeur = lecteur.processeur,
                            .delai = lecteur.delai,
                            .sortie_max = lecteur.texte_max + 1};
  const auto fait = executer_enfant(lecteur.programme, arguments, octets, bornes, [&] { return veille.demander(); });
  if (!fait)
    return EchecLecture(fait.error().fin == FinEnfant::SortieTrop ? CodeLecture::TropGros : CodeLecture::Abime);
  return issue(fait->sortie);
}

}  // namespace zarn
