#pragma once
// The synchronised tables and the change triggers that feed synchro_ligne.
#include <array>
#include <span>
#include <string_view>

#include "noyau/base/connexion.hpp"
#include "noyau/erreur.hpp"

namespace zarn {

inline constexpr std::array<std::string_view, 19> TABLES_013{
    "manga",   "manga_profil", "seance",   "fiche",  "idee",       "histoire_reponse", "carte",
    "epingle", "trace",        "relation", "partie", "arc",        "chapitre",         "relation_etat",
    "resume",  "idee_place",   "etoile",   "fait",   "discussion",
};

inline constexpr std::array<std::string_view, 34> TABLES_028{
    "lore_fiche",
    "lore_lien",
    "lore_evenement",
    "lore_carte",
    "lore_ere",
    "lore_monde",
    "lore_image",
    "pouvoir_vision",
    "pouvoir_systeme",
    "pouvoir_branche",
    "pouvoir_technique",
    "pouvoir_utilisateur",
    "pouvoir_regle",
    "pouvoir_interaction",
    "pouvoir_proposition",
    "pouvoir_niveau",
    "pouvoir_rubrique",
    "pouvoir_champ",
    "pouvoir_fiche",
    "pouvoir_porteur",
    "carte_reprise",
    "campagne_reponse",
    "campagne_mission",
    "campagne_reglage",
    "scene",
    "ecriture_jour",
    "atelier_reponse_genre",
    "fiche_coeur",
    "atelier_lieu",
    "atelier_symbole",
    "atelier_apparition",
    "atelier_revelation",
    "atelier_voix",
    "atelier_echange",
};

// For each table in order: back-fills synchro_ligne with its existing rows, then creates
// synchro_<t>_ajout, synchro_<t>_change and synchro_<t>_retrait. Stops at the first error.
Resultat<void> installer_declencheurs(Connexion& c, std::span<const std::string_view> tables);

}  // namespace zarn
