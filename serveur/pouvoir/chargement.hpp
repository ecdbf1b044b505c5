#pragma once
// The whole power state of a manga in one call, with its consistency warnings, for the power
// screens, the agent and dictation. Runs on the caller's locked connection (inside its
// avec_base) and only reads; the number of statements does not grow with the data.
#include <cstdint>
#include <vector>

#include <SQLiteCpp/Statement.h>

#include "noyau/base/connexion.hpp"
#include "types/pouvoir/etat.hpp"

namespace zarn {

// Introuvable for a manga that does not exist; Base for any SQL failure, a column of another
// type or a text that is not UTF-8. A stored JSON text that does not read is no failure: its
// record takes its defaults and keeps its row's ids.
Resultat<EtatPouvoir> charger_etat_pouvoir(Connexion& c, std::int64_t manga_id);

// Pieces the power routes and other features call on their own.
Resultat<Vision> lire_vision(Connexion& c, std::int64_t manga_id);
Resultat<std::vector<Systeme>> lister_systemes(Connexion& c, std::int64_t manga_id);
Resultat<std::vector<LoreMagie>> lister_lore_magie(Connexion& c, std::int64_t manga_id);
// The free tree's four lists (niveaux, rubriques, champs, fiches) replaced in the state; the
// manga is not checked: one without systems gives four empty lists.
Resultat<void> charger_arbre_libre(Connexion& c, std::int64_t manga_id, EtatPouvoir& etat);
// A row whose first six columns are id, systeme_id, sorte, nom, texte, etat of pouvoir_proposition.
Resultat<PropositionPouvoir> lire_proposition_pouvoir(const SQLite::Statement& ligne);

}  // namespace zarn
