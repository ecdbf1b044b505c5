#pragma once
// The power systems as the agent reads them: a compact text with the ids it needs, the emblem
// of a system, branch or power, colours said in words, and the element an emblem command names.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "noyau/base/connexion.hpp"
#include "noyau/erreur.hpp"
#include "serveur/commandes/recherche.hpp"
#include "types/embleme.hpp"
#include "types/json.hpp"
#include "types/pouvoir/etat.hpp"

namespace zarn::commandes {

// Every system (or the one asked) with its fields, its branch tree with the powers and their
// holders, and its powers outside any branch; "(aucun système de pouvoir)" when nothing was
// written. Cut to 2000 characters.
Resultat<std::string> texte_systemes_pouvoir(Connexion& c, std::int64_t manga_id, bool un_seul,
                                             std::int64_t systeme_id);

// The branches under `parent` (the top of the system when none), each followed by its
// sub-branches and then its powers with their holders, indented two spaces per depth.
Resultat<void> ecrire_arbre_branches(std::string& texte, const EtatPouvoir& etat, std::optional<std::int64_t> parent,
                                     std::int64_t systeme_id, std::size_t profondeur, Connexion& c);

// A colour word of the table, or "#rrggbb" as written; none for anything else, a colour code
// whose digits are not hexadecimal included (an emblem colour is painted by the interface).
std::optional<std::string> couleur_depuis_nom(std::string_view texte);

// An element that carries an emblem: a branch, a power or a system (by its kind index).
struct PorteurEmbleme {
  std::uint8_t objet = 0;
  std::int64_t id = 0;
  std::string nom;
};
using RecherchePorteur = std::variant<PorteurEmbleme, QuestionChoix, RefusElement>;

// An exact folded name among branches, powers and systems in that order; otherwise a branch,
// then a power, by the element finder. A system is only found by its exact name.
RecherchePorteur trouver_porteur_embleme(Connexion& c, std::int64_t manga_id, std::string_view reference,
                                         const LieuVu& vu);

// The current emblem of that element of the project.
Resultat<Embleme> lire_embleme_element(const EtatPouvoir& etat, const PorteurEmbleme& porteur);
// Stores it through the power features (which check the owner and clean the emblem).
Resultat<void> poser_embleme(Connexion& c, std::int64_t manga_id, const EtatPouvoir& etat,
                             const PorteurEmbleme& porteur, const Embleme& embleme);

}  // namespace zarn::commandes
