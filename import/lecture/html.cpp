/*
 * Turns markup into plain text piece by piece. html_en_texte walks the page with
 * parcourir_balisage and hands each piece to traiter_morceau_html, which appends to one shared
 * EtatHtml. Text is dropped while the state's count of skipped elements is above zero, so the
 * pieces must arrive in page order.
 */
#include "import/lecture/html.hpp"

#include <algorithm>
#include <array>

#include "import/lecture/entites.hpp"

namespace zarn {

namespace {

constexpr std::array<std::string_view, 4> IGNOREES = {"script", "style", "head", "title"};
// These names are in BLOCS too, so an opening tag must be tested here first to get its "# "; the
// closing tag then gets its line feed through BLOCS.
constexpr std::array<std::string_view, 3> TITRES = {"h1", "h2", "h3"};
constexpr std::array<std::string_view, 14> BLOCS = {"p",  "div", "br", "li", "h1",      "h2",         "h3",
                                                    "h4", "h5",  "h6", "tr", "section", "blockquote", "hr"};

}  // namespace

void traiter_morceau_html(const MorceauHtml& m, EtatHtml& etat) {
  switch (m.genre) {
    case MorceauHtml::Genre::Ouverture:
      if (balise_parmi(m.nom, IGNOREES))
        ++etat.profondeur_ignoree;
      else if (balise_parmi(m.nom, TITRES))
        etat.sortie += "\n# ";
      else if (balise_parmi(m.nom, BLOCS))
        etat.sortie += '\n';
      break;
    case MorceauHtml::Genre::Fermeture:
      if (balise_parmi(m.nom, IGNOREES)) {
        // Without the test, a stray closing tag would wrap the unsigned count and drop the text
        // after it.
        if (etat.profondeur_ignoree > 0) --etat.profondeur_ignoree;
      } else if (balise_parmi(m.nom, BLOCS)) {
        etat.sortie += '\n';
      }
      break;
    case MorceauHtml::Genre::Autonome:
      if (balise_parmi(m.nom, BLOCS)) etat.sortie += '\n';
      break;
    case MorceauHtml::Genre::Texte: {
      if (etat.profondeur_ignoree > 0) break;
      // A line break inside a paragraph's source is a space; spaces and tabs stay.
      const std::size_t debut = etat.sortie.size();
      // Decoding comes first, so a line feed written "&#10;" becomes a space as well.
      ajouter_entites_decodees(etat.sortie, m.texte);
      std::replace(etat.sortie.begin() + static_cast<std::ptrdiff_t>(debut), etat.sortie.end(), '\n', ' ');
      break;
    }
  }
}

std::string html_en_texte(std::string_view texte, const Veille& veille) {
  EtatHtml etat;
  etat.sortie.reserve(texte.size() / 2);
  parcourir_balisage(
      texte, [&](const MorceauHtml& m) { traiter_morceau_html(m, etat); }, veille);
  return std::move(etat.sortie);
}

}  // namespace zarn
