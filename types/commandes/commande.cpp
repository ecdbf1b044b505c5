/*
 * Reads the action variant of a command: genre_action reduces it to one tag, nom_genre_action
 * names that tag, and verbe_et_objet extracts the verb and kind where there are any.
 */
#include "types/commandes/commande.hpp"

#include <array>

namespace zarn {

namespace {
// Joins several lambdas into one visitor. The using line brings their call operators into one
// overload set, so an alternative without a lambda fails to compile.
template <class... F>
struct Visiteur : F... {
  using F::operator()...;
};
template <class... F>
Visiteur(F...) -> Visiteur<F...>;
}  // namespace

// The cast relies on VerbeCommande and GenreAction giving the verbs the same values, 0 to 7.
GenreAction genre_action(const ActionCommande& action) {
  return std::visit(Visiteur{
                        [](const ActionObjet& a) { return static_cast<GenreAction>(a.verbe); },
                        [](const ActionModifier&) { return GenreAction::modifier; },
                        [](const ActionAller&) { return GenreAction::aller; },
                        [](const ActionRepondre&) { return GenreAction::repondre; },
                        [](const ActionReglage&) { return GenreAction::reglage; },
                        [](const ActionOperation&) { return GenreAction::operation; },
                        [](const ActionOutil&) { return GenreAction::outil; },
                    },
                    action);
}

// NOMS follows the order of GenreAction. The modulo keeps the index inside the array: 13 would
// give "creer".
std::string_view nom_genre_action(GenreAction genre) {
  static constexpr std::array<std::string_view, 13> NOMS{"creer",    "renommer",  "modifier", "supprimer", "lister",
                                                         "chercher", "dupliquer", "deplacer", "aller",     "repondre",
                                                         "reglage",  "operation", "outil"};
  return NOMS[static_cast<std::size_t>(genre) % NOMS.size()];
}

std::optional<VerbeEtObjet> verbe_et_objet(const ActionCommande& action) {
  if (const auto* a = std::get_if<ActionObjet>(&action)) return VerbeEtObjet{a->verbe, a->objet};
  if (const auto* a = std::get_if<ActionModifier>(&action)) return VerbeEtObjet{VerbeCommande::modifier, a->objet};
  return std::nullopt;
}

}  // namespace zarn
