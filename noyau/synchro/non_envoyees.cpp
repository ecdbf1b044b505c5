#include "noyau/synchro/non_envoyees.hpp"

namespace zarn::synchro {

std::string non_envoyee(std::string_view parametre) { return "(envoye = 0 AND seq > " + std::string(parametre) + ")"; }

Resultat<std::int64_t> borne_non_envoyees(Connexion& c, std::optional<Voie> v) {
  if (!v || TRY(attend_etat_complet(c, *v))) return 0;
  return TRY(lire_marque_envoi(c, *v)).value_or(0);
}

Resultat<bool> attend_etat_complet(Connexion& c, Voie v) {
  return !TRY(lire_marque_envoi(c, v)) || TRY(lire_progression_complete(c, v));
}

}  // namespace zarn::synchro
