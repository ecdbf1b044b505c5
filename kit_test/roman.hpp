#pragma once
// A short French novel in plain text (two chapters, a scene break, names, a place, a date, a
// relation, dialogue), read by the analysis tests and the import over HTTP.
#include <string>

namespace zarn::test {

inline const std::string ROMAN =
    "# Chapitre 1 : Le phare\n\n"
    "Aiko marchait vers la Forêt de Valmire. Ren, son frère, la suivait sans un mot.\n"
    "« Attends-moi ! » cria Ren. Aiko sourit à son frère Ren.\n\n"
    "* * *\n\n"
    "En 1850, la grande guerre éclata. Nul ne peut franchir le mur de Valmire.\n"
    "Aiko et Ren rentrèrent au village de Kosa.\n\n"
    "# Chapitre 2 : La nuit\n\n"
    "Kenji, l'ennemi d'Aiko, attendait dans la Forêt de Valmire. Kenji détestait Aiko.\n"
    "— Tu ne passeras pas, dit Kenji.\n";

}  // namespace zarn::test
