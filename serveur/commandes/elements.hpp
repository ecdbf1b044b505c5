#pragma once
// Every element of a project by kind (the twenty kinds of the command language): one constant
// statement per kind gives id, label and parent, and each element has a link in the interface.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "noyau/base/connexion.hpp"
#include "noyau/erreur.hpp"

namespace zarn::commandes {

struct LigneElement {
  std::string libelle;
  std::int64_t id = 0;
  std::optional<std::int64_t> parent;  // part of an arc, arc of a chapter, chapter of a scene...
};

// The kinds by index, as the command language numbers them.
namespace objet {
inline constexpr std::uint8_t partie = 0, arc = 1, chapitre = 2, scene = 3, personnage = 4, relation = 5, idee = 6,
                              fiche_monde = 7, ere = 8, evenement = 9, lieu_drame = 10, symbole = 11, revelation = 12,
                              echange = 13, systeme = 14, branche = 15, pouvoir = 16, champ = 17, fait = 18, memo = 19;
}

// In the statement's order; ideas are the 2000 newest kept ones.
Resultat<std::vector<LigneElement>> lister_elements(Connexion& c, std::int64_t manga_id, std::uint8_t objet);
Resultat<std::size_t> compter_elements(Connexion& c, std::int64_t manga_id, std::uint8_t objet);

// Where the interface opens the element; none for a memo, or a power item whose row is gone.
Resultat<std::optional<std::string>> lien_element(Connexion& c, std::int64_t manga_id, std::uint8_t objet,
                                                  std::int64_t id);

// The three power tables whose rows belong to a system.
enum class TablePouvoir : std::uint8_t { rubrique, fiche, champ };
// The system of such a row; none when the row is gone (a failed read is an error).
Resultat<std::optional<std::int64_t>> systeme_de_ligne(Connexion& c, TablePouvoir table, std::int64_t id);
// The stored emblem of a branch or a power sheet; none when empty or "{}".
Resultat<std::optional<std::string>> embleme_de_ligne(Connexion& c, TablePouvoir table, std::int64_t id);
// A sheet's name; empty when it is gone.
Resultat<std::string> nom_fiche(Connexion& c, std::int64_t fiche_id);

}  // namespace zarn::commandes
