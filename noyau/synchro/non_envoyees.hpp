#pragma once
// What "not yet sent" means for a journal entry, in one place. The journal is shared by the stores
// this device uses: each store has its mark (the seq of the last entry handed to it), and an entry
// is flagged `envoye` once every store known here has it. An entry is not yet sent to a store when
// it is not flagged and lies past that store's mark; not yet sent to every store when it is not
// flagged.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "noyau/base/connexion.hpp"
#include "noyau/erreur.hpp"
#include "noyau/synchro/cles_etat.hpp"

namespace zarn::synchro {

// The SQL condition on synchro_journal's columns, the bound (borne_non_envoyees) given as the
// statement's parameter `parametre` ("?2").
std::string non_envoyee(std::string_view parametre);

// Not yet sent to store `v`: the condition, its bound as the statement's ?1 and, when the store has
// changes of its own passed on (lire_retenues: they count as sent to it), their ranges as ?2;
// lier binds both.
struct NonEnvoyeesA {
  std::string condition;
  std::int64_t borne = 0;
  std::string retenues;  // the ranges as JSON, empty when none
  void lier(SQLite::Statement& st) const;
};
Resultat<NonEnvoyeesA> non_envoyees_a(Connexion& c, Voie v);

// The bound for store `v`: its mark, or 0 while it is owed the whole state (it has no mark, or a
// whole state is under way: nothing of the journal counts as handed to it yet; its own changes passed
// on are left out all the same, non_envoyees_a). For no store, 0:
// not yet sent to every store.
Resultat<std::int64_t> borne_non_envoyees(Connexion& c, std::optional<Voie> v = std::nullopt);

// Whether the store is owed the whole state: it has no mark, or a whole state is under way.
Resultat<bool> attend_etat_complet(Connexion& c, Voie v);

}  // namespace zarn::synchro
