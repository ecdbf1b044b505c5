#pragma once
// What one chapter text adds to an analysis's candidate table: the capitalised names it holds,
// with votes on their kind from the words around and inside them, dialogue lines and relation
// words; the dated events (a year and what happened); and the world facts (rules, powers with
// their conditions, statements about time), at most 30 of a class.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "import/entites/extracteur.hpp"

namespace zarn::manuscrit {

inline constexpr std::size_t FAITS_PAR_CLASSE_MAX = 30;

// `texte` is kept in the table's texts at the end, with its file name.
void extraire_texte(Extracteur& ex, std::string_view fichier, std::optional<std::size_t> chapitre, std::string texte,
                    bool compter_lignes);

}  // namespace zarn::manuscrit
