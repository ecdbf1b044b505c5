/*
 * Picks the dictation engine in force and names where its key came from.
 */
#include "serveur/communs/etat_dictee.hpp"

namespace zarn::dictee {

std::string_view nom_source_dictee(SourceDictee s) {
  switch (s) {
    case SourceDictee::CleUtilisateur: return "cle_utilisateur";
    case SourceDictee::Environnement: return "environnement";
    case SourceDictee::Aucune: break;
  }
  return "aucune";
}

MoteurDictee moteur_dictee_actuel(const EtatDictee& etat) {
  {
    // The shared pointer is copied under the lock, so the engine survives a later change of the
    // field.
    std::lock_guard l(etat.verrou);
    if (etat.moteur_utilisateur) return {etat.moteur_utilisateur, SourceDictee::CleUtilisateur};
  }
  if (etat.moteur_fixe) return {etat.moteur_fixe, SourceDictee::Environnement};
  return {};
}

}  // namespace zarn::dictee
