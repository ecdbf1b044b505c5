/*
 * Two constant tables, names and trigger words, read by verb value. Their order must match
 * VerbeCommande, or a verb would answer with another's words.
 */
#include "types/commandes/verbes.hpp"

namespace zarn {

namespace {

constexpr std::array<std::string_view, NOMBRE_VERBES> NOMS{"creer",  "renommer", "modifier",  "supprimer",
                                                           "lister", "chercher", "dupliquer", "deplacer"};

// Adjacent literals are joined as they stand, so the space ending "create " keeps it apart from
// "add". A word may serve two verbs: "mets" is under creer and modifier.
constexpr std::array<std::string_view, NOMBRE_VERBES> MOTS{
    "cree creer creez ajoute ajouter ajoutes rajoute rajouter nouveau nouvelle nouvel fais faire invente mets create "
    "add new make",
    "renomme renommer appelle rebaptise nomme rename call",
    "modifie modifier change changer mets met ecris note remplis definis set edit update fill",
    "supprime supprimer efface effacer retire retirer enleve enlever jette detruis delete remove erase",
    "liste lister montre affiche quels quelles combien voir list show",
    "cherche chercher trouve trouver retrouve search find",
    "duplique dupliquer copie copier clone duplicate copy",
    "deplace deplacer bouge bouger range ranger glisse place monte descend move",
};

}  // namespace

// The modulo keeps any value inside the table by wrapping: 9 would give "renommer".
std::string_view nom_verbe(VerbeCommande verbe) { return NOMS[static_cast<std::size_t>(verbe) % NOMBRE_VERBES]; }
std::string_view mots_verbe(VerbeCommande verbe) { return MOTS[static_cast<std::size_t>(verbe) % NOMBRE_VERBES]; }

}  // namespace zarn
