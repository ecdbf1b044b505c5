#pragma once
// The PDF reader's child: the program started as `zarn --lire-pdf` reads a PDF on standard input
// through the PDF module beside it (zarn_pdf.so) and writes the outcome on standard output.
#include <string_view>

#include "import/lecture/code.hpp"

namespace zarn::lecteur_pdf {

inline constexpr const char* NOM_MODULE = "zarn_pdf.so";

// The pages' text, each followed by a line feed; "abime" when the module is missing or the
// bytes are not a PDF, "protege", or "pdf_image" when no page has text.
TexteLu lire_par_module(std::string_view octets);

}  // namespace zarn::lecteur_pdf
