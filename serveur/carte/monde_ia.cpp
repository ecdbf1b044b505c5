/*
 * Turns a manga's lore sheets into prompt lines, in order of genre and name, until the size budget
 * is spent.
 */
#include "serveur/carte/monde_ia.hpp"

#include "types/casse.hpp"
#include "types/texte.hpp"

namespace zarn::carte {

Resultat<std::vector<std::string>> section_monde_carte(Connexion& c, std::int64_t manga_id, std::size_t budget) {
  auto& st = c.preparer(
      "SELECT genre, nom, resume FROM lore_fiche WHERE manga_id = ?1 ORDER BY genre, nom COLLATE NOCASE, id");
  st.bind(1, manga_id);
  std::vector<std::string> lignes;
  std::size_t utilise = 0;
  while (st.executeStep()) {
    if (lignes.empty()) lignes.push_back("## L'univers (lore de l'auteur, à respecter)");
    std::string ligne = "- " + st.getColumn(1).getString() + " (" + st.getColumn(0).getString() + ")";
    const auto resume = retirer_blancs_unicode(st.getColumn(2).getString());
    if (!resume.empty()) ligne += " : " + std::string(premiers_caracteres(resume, 200));
    // The first line that does not fit ends the list, even if a later one would. With a budget of
    // 50, sizes 30, 25 and 10 keep only the first. The heading is not counted.
    if (utilise + ligne.size() > budget) break;
    utilise += ligne.size();
    lignes.push_back(std::move(ligne));
  }
  return lignes;
}

}  // namespace zarn::carte
