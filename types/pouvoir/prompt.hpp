#pragma once
// What the language model reads about a manga's powers: the vision, each system with its prose,
// tiers, branches, techniques, rules and users, its free-form tree, the interactions and the
// points to check, as lines within a budget of characters.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "types/pouvoir/etat.hpp"

namespace zarn {

std::vector<std::string> section_systemes_pouvoir(const EtatPouvoir& etat, std::size_t budget);

// One of the nine prose fields by its key (resume ... impact); nothing for any other key.
std::optional<std::string_view> texte_champ_systeme(const Systeme& systeme, std::string_view cle);

// The system's rubriques by rang then id, and its levels by rang (equal ranks keep their order).
std::pair<std::vector<const Rubrique*>, std::vector<const NiveauRubrique*>> rubriques_et_niveaux(
    std::int64_t systeme_id, const std::vector<Rubrique>& rubriques, const std::vector<NiveauRubrique>& niveaux);

// A one-line excerpt of at most n characters: trimmed, line feeds as blanks, and beyond n
// characters the first n - 1 (end trimmed) followed by "…"; a text of 31 bytes or less stays.
std::string ligne_courte(std::string_view texte, std::size_t n);

}  // namespace zarn
