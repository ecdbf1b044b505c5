#pragma once
// The second command executor: the catalogue commands that carry a key of their own instead of
// a verb and a kind (powers and branches converted, given, taken back and filed, emblems, the
// hero, a scene's text, the project's name, profile and summary, and any element by its name).
#include <string_view>

#include "serveur/commandes/commande.hpp"

namespace zarn::commandes {

// "Commande inconnue : {}." for a key of no command.
IssueCommande executer_commande_a_cle(const Commande& x, std::string_view cle);

// A branch created under another, in its system, with the parent's emblem.
IssueCommande ajouter_sous_branche(const Commande& x, const ElementTrouve& parent, const std::string& nom);

// An element that a name alone may mean, with the catalogue command that acts on it: exact
// names first, then a story level, then names that resemble it (score 60 at least).
struct ElementNomme {
  std::uint8_t objet = 0;
  std::string nom;
  std::int64_t id = 0;
  const CommandeAgent* commande = nullptr;
};
// `cle` is renommer_element, ouvrir_element or supprimer_element.
Resultat<std::vector<ElementNomme>> elements_nommes(const Commande& x, std::string_view cle,
                                                    const std::string& reference);

// The commands over the project, scenes, ideas and any element; none when the key is not one.
std::optional<IssueCommande> commande_a_cle_projet(const Commande& x, std::string_view cle);

}  // namespace zarn::commandes
