#pragma once
// Evidence passages and the relations between characters. Two characters named close together
// on one line, again and again, are linked; the relation words met around their names (friend,
// enemy, love, family, master, in several languages) give the link its tone.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "import/entites/extracteur.hpp"
#include "types/import.hpp"

namespace zarn::manuscrit {

// The sentence around a byte position (a character boundary; past the end counts as the end),
// with its white space collapsed; a sentence longer than 240 characters gives a window of 240
// characters starting up to 70 before the position, with "…" where it was cut. At most 242
// characters.
std::string extrait_autour(std::string_view texte, std::size_t position);

struct IdEntite {
  std::uint32_t id = 0;
  GenreEntite sorte = GenreEntite::Personnage;
};
// The entities of an analysis by the row of their root candidate.
using TableIdsEntites = std::unordered_map<std::size_t, IdEntite>;

// One pair of characters (de < vers) as the mentions showed it.
struct PaireVue {
  std::optional<std::size_t> chapitre;  // of the first co-occurrence
  std::string fichier;
  std::string texte;  // the passage of the first co-occurrence
  std::uint64_t fois = 0;
  std::array<std::uint32_t, NOMBRE_LIENS> totaux{};
};

// The relation a pair gives, or nothing when it was seen once without any relation word.
std::optional<RelationTrouvee> tirer_relation(std::uint32_t de, std::uint32_t vers, const PaireVue& paire);

// At most 80 relations, the most frequent first (then by `de`, then by `vers`).
std::vector<RelationTrouvee> trouver_relations(const std::vector<Mention>& mentions,
                                               const std::vector<TexteExtrait>& textes,
                                               const std::vector<Candidat>& candidats, const TableIdsEntites& ids);

}  // namespace zarn::manuscrit
