#pragma once
// Ranking of catalogue commands against a typed or dictated sentence, without a model.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "types/commandes/commande.hpp"

namespace zarn {

struct Candidat {
  std::size_t position;  // in the catalogue, from 0
  std::uint32_t score;
  const CommandeAgent* commande;
};

// The object kind named by the words: the first word equal to a synonym (kinds in table
// order), else the first kind whose synonyms fit it; none when no word names a kind.
std::optional<std::uint8_t> objet_de_phrase(const std::vector<std::string>& mots);

// Every candidate, best first; equal scores keep catalogue order.
std::vector<Candidat> classer_commandes(std::string_view phrase, std::string_view route);

// The best commands, at most `limite`; the references live as long as the process.
std::vector<std::reference_wrapper<const CommandeAgent>> suggerer_commandes(std::string_view phrase,
                                                                            std::string_view route, std::size_t limite);

}  // namespace zarn
