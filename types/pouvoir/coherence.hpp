#pragma once
// The points the power screen asks the author to check: a system that costs nothing, a
// technique that wins a fight before the reader has seen it, two rules that seem to say the
// opposite... Hints only: computed afresh from a loaded state, never stored, never a refusal.
#include <string>
#include <string_view>
#include <vector>

#include "types/pouvoir/etat.hpp"

namespace zarn {

// The warnings of a state, system by system in list order (each in the order of the checks),
// then those of the interactions. Reads systemes, techniques, utilisateurs, regles,
// interactions, personnages and chapitres only.
std::vector<Alerte> verifier_coherence_pouvoirs(const EtatPouvoir& etat);

// Lower case, the common accented letters plain, every character that is neither a letter nor a
// digit a space.
std::string plier_texte_alertes(std::string_view texte);
// The distinct stems of the significant words, sorted by bytes: words of four characters or
// more that are neither filler nor negation, cut to five characters.
std::vector<std::string> mots_significatifs(std::string_view texte);
// One of the words is a negation (n, ne, pas, jamais, never...).
bool contient_negation(std::string_view texte);

}  // namespace zarn
