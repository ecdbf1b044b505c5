#pragma once
// The bytes of a plain-text manuscript as text. UTF-16 is recognised by its byte-order mark
// only and a charset declared inside a page is never consulted: a file is UTF-8 as a whole or
// read byte by byte as Windows-1252.
#include <string>
#include <string_view>

#include "import/lecture/veille.hpp"

namespace zarn {

// Never fails: every byte sequence gives a text (UTF-8), with line feeds for line ends, and
// lone carriage returns and no-break spaces as plain spaces. The watch is asked between the
// passes over the text; a stop gives a text of no use.
std::string decoder_texte(std::string_view octets, const Veille& veille = {});

// A copy of the text in which every `a` and every `b` is one space (U+0020).
std::string remplacer_par_espace(std::string_view texte, char32_t a, char32_t b);

}  // namespace zarn
