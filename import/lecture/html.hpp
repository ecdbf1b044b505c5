#pragma once
// A web page (HTML or XHTML, already decoded) as plain text: line feeds where the page's blocks
// end, "# " at the start of h1 to h3 headings, nothing of scripts, styles and the head.
#include <cstddef>
#include <string>
#include <string_view>

#include "import/lecture/balisage.hpp"

namespace zarn {

struct EtatHtml {
  std::string sortie;
  std::size_t profondeur_ignoree = 0;  // skipped elements (script, style, head, title) still open
};

void traiter_morceau_html(const MorceauHtml& morceau, EtatHtml& etat);

// Not trimmed, and runs of blank lines are kept: "<p>a</p><p>b</p>" gives "\na\n\nb\n". A stop
// of the watch leaves the text where it was.
std::string html_en_texte(std::string_view texte, const Veille& veille = {});

}  // namespace zarn
