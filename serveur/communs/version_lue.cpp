/*
 * Versions are compared for equality alone, so neither order nor age counts.
 */
#include "serveur/communs/version_lue.hpp"

namespace zarn {

Resultat<void> verifier_version(const std::optional<std::string>& lue, const std::string& actuelle) {
  if (lue && *lue != actuelle) return Echec(Erreur::change_ailleurs());
  return {};
}

}  // namespace zarn
