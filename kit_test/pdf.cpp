/*
 * Assembles PDF files as plain strings, with object numbers given by position in a vector: index 0
 * becomes object 1. The document builders reserve the page tree's slot, append the pages while
 * collecting their references, fill the slot, then pass the list to ecrire_pdf, which measures
 * byte offsets for the cross-reference table. Since references are written as literal numbers,
 * inserting or reordering the fixed objects means changing those numbers too.
 */
#include "kit_test/pdf.hpp"

#include <zlib.h>

#include <cstdio>
#include <stdexcept>
#include <string_view>

namespace zarn::test {

namespace {

// compressBound gives the worst-case size, compress2 overwrites n with the real one, and the
// string is cut to it.
std::string deflate(const std::string& s) {
  uLongf n = compressBound(static_cast<uLong>(s.size()));
  std::string sortie(n, '\0');
  if (compress2(reinterpret_cast<Bytef*>(sortie.data()), &n, reinterpret_cast<const Bytef*>(s.data()),
                static_cast<uLong>(s.size()), 1) != Z_OK)
    throw std::runtime_error("compress2");
  sortie.resize(n);
  return sortie;
}

}  // namespace

const std::string POLICE = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";

std::string ecrire_pdf(const std::vector<std::string>& objets) {
  std::string pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  std::vector<std::size_t> positions;
  for (std::size_t i = 0; i < objets.size(); ++i) {
    // Taken before the object is appended, so it is the offset of its "N 0 obj" line.
    positions.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objets[i] + "\nendobj\n";
  }
  const std::size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(objets.size() + 1) + "\n0000000000 65535 f \n";
  for (const std::size_t p : positions) {
    // Each entry must be exactly 20 bytes: 10 digits, a space, 5 digits, a space, the letter, a
    // space and the newline. The buffer leaves room for the terminator.
    char ligne[24];
    std::snprintf(ligne, sizeof ligne, "%010zu 00000 n \n", p);
    pdf += ligne;
  }
  pdf += "trailer\n<< /Size " + std::to_string(objets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

std::string flux(const std::string& dictionnaire, const std::string& contenu) {
  return "<< " + dictionnaire + " /Length " + std::to_string(contenu.size()) + " >>\nstream\n" + contenu +
         "\nendstream";
}

std::string document_pdf(const std::vector<PagePdf>& pages) {
  std::vector<std::string> objets = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "",  // the page tree, once the pages are numbered
      POLICE,
      flux("/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8", "\xFF"),
  };
  std::string enfants;
  for (const auto& p : pages) {
    // With four fixed objects the first page is 5 and its content 6, so the next page is 7. A
    // broken page takes one number only.
    const std::size_t numero = objets.size() + 1;
    enfants += std::to_string(numero) + " 0 R ";
    if (p.cassee) {
      objets.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources 900 0 R /Contents 901 0 R >>");
      continue;
    }
    const std::string ressources =
        std::string("<< /Font << /F1 3 0 R >>") + (p.image ? " /XObject << /Im1 4 0 R >>" : "") + " >>";
    objets.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources " + ressources + " /Contents " +
                     std::to_string(numero + 1) + " 0 R >>");
    objets.push_back(p.compressee ? flux("/Filter /FlateDecode", deflate(p.contenu)) : flux("", p.contenu));
  }
  objets[1] = "<< /Type /Pages /Kids [" + enfants + "] /Count " + std::to_string(pages.size()) + " >>";
  return ecrire_pdf(objets);
}

std::string pdf_interminable(std::size_t pages) {
  std::string contenu;
  constexpr std::string_view PAS = "1 0 0 1 0 0 cm\n";
  contenu.reserve(PAS.size() * 2'000'000);
  // Each step multiplies by the identity matrix, so nothing moves; two million of them make 30 MB
  // before compression.
  for (int i = 0; i < 2'000'000; ++i) contenu += PAS;
  std::vector<std::string> objets = {"<< /Type /Catalog /Pages 2 0 R >>", "", POLICE,
                                     flux("/Filter /FlateDecode", deflate(contenu))};
  std::string enfants;
  for (std::size_t p = 0; p < pages; ++p) {
    enfants += std::to_string(objets.size() + 1) + " 0 R ";
    objets.push_back(
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> "
        "/Contents 4 0 R >>");
  }
  objets[1] = "<< /Type /Pages /Kids [" + enfants + "] /Count " + std::to_string(pages) + " >>";
  return ecrire_pdf(objets);
}

// The string goes between the parentheses unescaped, so an unbalanced one must already carry its
// backslash.
std::string texte_pdf(const std::string& chaine, int y) {
  return "BT /F1 12 Tf 72 " + std::to_string(y) + " Td (" + chaine + ") Tj ET\n";
}

}  // namespace zarn::test
