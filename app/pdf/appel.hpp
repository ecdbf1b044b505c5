#pragma once
// The boundary between the PDF reader's child (`zarn --lire-pdf`) and the PDF module
// (zarn_pdf.so), which alone links the PDF library: the studio itself never maps it. Plain C
// types only.
#include <cstddef>

extern "C" {

// Raised whenever the call below changes; a module of another version answers ZARN_PDF_VERSION_AUTRE.
inline constexpr int ZARN_PDF_VERSION = 1;

enum ZarnIssuePdf {
  ZARN_PDF_LU = 0,         // loaded and not encrypted: each readable page was handed over
  ZARN_PDF_ILLISIBLE = 1,  // not a PDF the library can load
  ZARN_PDF_CHIFFRE = 2,    // the trailer names an encryption dictionary: no page read
  ZARN_PDF_VERSION_AUTRE = 3,
};

// Loads the document from the bytes; when it is readable and not encrypted, hands over the text
// of each page, in page order, leaving out the pages that could not be read.
using ZarnLirePdf = int (*)(int version, const char* octets, std::size_t taille,
                            void (*page)(void* contexte, const char* texte, std::size_t longueur), void* contexte);
inline constexpr const char* ZARN_SYMBOLE_PDF = "zarn_lire_pdf";
}
