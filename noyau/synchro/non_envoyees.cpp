/*
 * Builds the SQL test for unsent journal entries: the store's mark gives the lower bound, its
 * passed-on ranges add an exclusion, and lier binds the matching parameters.
 */
#include "noyau/synchro/non_envoyees.hpp"

#include "types/json.hpp"

namespace zarn::synchro {

std::string non_envoyee(std::string_view parametre) { return "(envoye = 0 AND seq > " + std::string(parametre) + ")"; }

Resultat<NonEnvoyeesA> non_envoyees_a(Connexion& c, Voie v) {
  NonEnvoyeesA n{non_envoyee("?1"), TRY(borne_non_envoyees(c, v)), {}};
  const auto retenues = TRY(lire_retenues(c, v));
  if (retenues.empty()) return n;
  json::Json plages = json::Json::array();
  // Ranges 3 to 5 and 9 to 9 give [[3,5],[9,9]], which leaves out entries 3, 4, 5 and 9.
  for (const auto& [debut, fin] : retenues) plages.push_back(json::Json::array({debut, fin}));
  n.retenues = json::ecrire(plages);
  // One parameter however many ranges: a statement's expressions stay shallow.
  n.condition =
      "(envoye = 0 AND seq > ?1 AND NOT EXISTS (SELECT 1 FROM json_each(?2) AS p WHERE synchro_journal.seq "
      "BETWEEN json_extract(p.value, '$[0]') AND json_extract(p.value, '$[1]')))";
  return n;
}

void NonEnvoyeesA::lier(SQLite::Statement& st) const {
  st.bind(1, borne);
  // The condition names ?2 only when ranges exist; binding it otherwise would fail as out of
  // range.
  if (!retenues.empty()) st.bind(2, retenues);
}

Resultat<std::int64_t> borne_non_envoyees(Connexion& c, std::optional<Voie> v) {
  if (!v || TRY(attend_etat_complet(c, *v))) return 0;
  // A mark of 40 makes 41 the lowest seq that can count as unsent.
  return TRY(lire_marque_envoi(c, *v)).value_or(0);
}

Resultat<bool> attend_etat_complet(Connexion& c, Voie v) {
  return !TRY(lire_marque_envoi(c, v)) || TRY(lire_progression_complete(c, v));
}

}  // namespace zarn::synchro
