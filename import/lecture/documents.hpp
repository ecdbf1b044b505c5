#pragma once
// The ZIP-based manuscripts: word-processor documents (DOCX, ODT) and e-books (EPUB). Each
// reader gives a text with one line feed after every paragraph and "# " before headings, or
// "abime" or "trop_gros"; a stop of the watch gives "abime" or a partial text.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "import/lecture/archive.hpp"
#include "import/lecture/balisage.hpp"
#include "import/lecture/code.hpp"

namespace zarn {

struct EtatDocx {
  std::string sortie;
  std::string paragraphe;
  bool est_titre = false;
  bool dans_texte = false;  // inside w:t, the only element whose text counts
};
void traiter_morceau_docx(const MorceauHtml& morceau, EtatDocx& etat);
// "word/document.xml".
TexteLu lire_docx(std::string_view octets, BudgetArchive budget = {}, const Veille& veille = {});

struct EtatOdt {
  std::string sortie;
  std::size_t profondeur = 0;  // open text:p and text:h elements
};
void traiter_morceau_odt(const MorceauHtml& morceau, EtatOdt& etat);
// "content.xml".
TexteLu lire_odt(std::string_view octets, BudgetArchive budget = {}, const Veille& veille = {});

struct EtatEpub {
  std::optional<std::string> chemin_opf;
  std::string dossier_opf;
  std::vector<std::pair<std::string, std::string>> liste_manifeste;  // (id, href), in order
  std::vector<std::string> ordre_lecture;                            // idref values, in order
  std::string sortie;
};
void traiter_morceau_conteneur(const MorceauHtml& morceau, EtatEpub& etat);
void traiter_morceau_opf(const MorceauHtml& morceau, EtatEpub& etat);
// "META-INF/container.xml", then the package document it names, then each document of the
// spine in order. A spine document that cannot be read is skipped; a file that unpacks or
// produces more than its budget (each document read costing at least 1 KiB) stops with
// "trop_gros".
TexteLu lire_epub(std::string_view octets, BudgetArchive budget = {}, const Veille& veille = {});

// "%" and two hexadecimal digits as that byte, anything else as it is, then read as UTF-8.
std::string decoder_pourcents(std::string_view texte);

}  // namespace zarn
