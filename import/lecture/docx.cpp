/*
 * Turns the main XML entry of a DOCX archive into text. The scan feeds its pieces one by one to a
 * small state machine, which gathers the current paragraph and moves it to the output when its
 * closing tag comes.
 */
#include "import/lecture/documents.hpp"

#include "import/lecture/entites.hpp"
#include "types/casse.hpp"

namespace zarn {

namespace {

// The heading styles of the usual word processors' languages, lower-cased: "Heading 1",
// "Titre 2", "Überschrift 1", "Título 1" as their files store them, and the title style.
bool style_de_titre(std::string_view valeur) {
  const std::string v = minuscules_unicode(valeur);
  for (const std::string_view debut : {"heading", "titre", "berschrift", "ttulo"})
    if (std::string_view(v).starts_with(debut)) return true;
  return v == "title";
}

// The style is only known once the paragraph has begun, so "# " is decided here; a blank heading
// gets its line feed alone.
void fin_de_paragraphe(EtatDocx& e) {
  if (e.est_titre && !que_des_blancs(e.paragraphe)) e.sortie += "# ";
  e.sortie += e.paragraphe;
  e.sortie += '\n';
  e.paragraphe.clear();
}

}  // namespace

void traiter_morceau_docx(const MorceauHtml& m, EtatDocx& e) {
  using G = MorceauHtml::Genre;
  switch (m.genre) {
    case G::Ouverture:
      // Resets the heading flag too, or a paragraph without a style would inherit the previous
      // one's.
      if (m.nom == "w:p") {
        e.paragraphe.clear();
        e.est_titre = false;
      } else if (m.nom == "w:t") {
        e.dans_texte = true;
      }
      break;
    case G::Fermeture:
      if (m.nom == "w:t")
        e.dans_texte = false;
      else if (m.nom == "w:p")
        fin_de_paragraphe(e);
      break;
    case G::Autonome:
      // These count outside w:t as well, since breaks and tabs are elements and not character
      // data.
      if (m.nom == "w:br" || m.nom == "w:cr")
        e.paragraphe += '\n';
      else if (m.nom == "w:tab")
        e.paragraphe += ' ';
      else if (m.nom == "w:pStyle")
        e.est_titre = style_de_titre(lire_attribut(m.attributs, "w:val").value_or(""));
      break;
    case G::Texte:
      if (e.dans_texte) ajouter_entites_decodees(e.paragraphe, m.texte);
      break;
  }
}

TexteLu lire_docx(std::string_view octets, BudgetArchive budget, const Veille& veille) {
  const auto xml = lire_entree_fichier(octets, "word/document.xml", budget, veille);
  if (!xml) return xml;
  EtatDocx etat;
  // The result is ignored: after a stop, the paragraphs already closed are returned.
  parcourir_balisage(
      *xml, [&](const MorceauHtml& m) { traiter_morceau_docx(m, etat); }, veille);
  return std::move(etat.sortie);
}

}  // namespace zarn
