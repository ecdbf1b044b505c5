#pragma once
// PDF documents written by hand for the tests of the manuscript reader and the analysis: one
// Type1 font in WinAnsi, text drawn line by line, an image, broken or compressed pages.
#include <string>
#include <vector>

namespace zarn::test {

struct PagePdf {
  std::string contenu;      // the content stream (see texte_pdf)
  bool cassee = false;      // resources and content that do not exist
  bool image = false;       // an image XObject among the resources
  bool compressee = false;  // the content deflated
};

// The objects numbered from 1 (the first is the catalog), with an exact cross-reference table.
std::string ecrire_pdf(const std::vector<std::string>& objets);

// A stream object: its dictionary's entries and its content.
std::string flux(const std::string& dictionnaire, const std::string& contenu);

// The font of document_pdf, object 3.
extern const std::string POLICE;

// Catalog, page tree, the font, an image, then each page and its content stream.
std::string document_pdf(const std::vector<PagePdf>& pages);

// A small file whose reading never ends in practice: every one of its `pages` draws one shared,
// compressed content stream of millions of state changes and no text.
std::string pdf_interminable(std::size_t pages = 4000);

// One line of text (a PDF string, escapes as written) at height y.
std::string texte_pdf(const std::string& chaine, int y = 720);

}  // namespace zarn::test
