#pragma once
// What a manuscript reader gives: a text, or the code of why the file could not be read. The
// import reports the code to the interface as "import.probleme." followed by its key.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "types/enumerations.hpp"

namespace zarn {

enum class CodeLecture : std::uint8_t {
  Format,    // a format that is not read (.doc, .rtf, an unknown ZIP-based file)
  Vide,      // nothing but white space once read
  Abime,     // the archive, the needed entry or the PDF document cannot be read
  TropGros,  // an entry of 60 MiB or more, or a file past its reading budget
  Protege,   // an encrypted PDF
  PdfImage,  // a PDF without text: scanned pages
};
template <>
struct TableCles<CodeLecture> {
  static constexpr std::string_view nom = "code_lecture";
  static constexpr std::array<std::string_view, 6> cles{"format", "vide", "abime", "trop_gros", "protege", "pdf_image"};
};

using TexteLu = tl::expected<std::string, CodeLecture>;
using EchecLecture = tl::unexpected<CodeLecture>;

}  // namespace zarn
