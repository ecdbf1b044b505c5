#include "noyau/synchro/non_envoyees.hpp"

namespace zarn::synchro {

std::string non_envoyee(std::string_view parametre, const PlagesSeq& retenues) {
  std::string condition = "(envoye = 0 AND seq > " + std::string(parametre);
  // Numbers of our own: written in the statement.
  for (const auto& [debut, fin] : retenues)
    condition += " AND seq NOT BETWEEN " + std::to_string(debut) + " AND " + std::to_string(fin);
  return condition + ")";
}

Resultat<NonEnvoyeesA> non_envoyees_a(Connexion& c, Voie v, std::string_view parametre) {
  return NonEnvoyeesA{non_envoyee(parametre, TRY(lire_retenues(c, v))), TRY(borne_non_envoyees(c, v))};
}

Resultat<std::int64_t> borne_non_envoyees(Connexion& c, std::optional<Voie> v) {
  if (!v || TRY(attend_etat_complet(c, *v))) return 0;
  return TRY(lire_marque_envoi(c, *v)).value_or(0);
}

Resultat<bool> attend_etat_complet(Connexion& c, Voie v) {
  return !TRY(lire_marque_envoi(c, v)) || TRY(lire_progression_complete(c, v));
}

}  // namespace zarn::synchro
