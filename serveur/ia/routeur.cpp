/*
 * Walks the routes in a fixed order and returns the chosen one's result as it is, errors included.
 */
#include "serveur/ia/routeur.hpp"

namespace zarn {

Resultat<std::string> DiscussionRoutee::discuter_brut(TailleModele taille, const std::vector<MessageIa>& messages,
                                                      std::string_view langue, const OptionsAppel& options) const {
  // A linked account that yields no provider falls through to the next route.
  if (mon_ia_) {
    // Built for this call and released with it.
    if (auto propre = fournisseur_mon_ia(*mon_ia_)) return propre->discuter_brut(taille, messages, langue, options);
  }
  if (environnement_) return environnement_->discuter_brut(taille, messages, langue, options);
  if (relais_ && relais_->disponible()) return relais_->discuter_brut(taille, messages, langue, options);
  return Echec(Erreur::cle_agent());
}

bool DiscussionRoutee::disponible() const {
  if (mon_ia_ && mon_ia_disponible(*mon_ia_)) return true;
  // Its presence is enough here, as in discuter_brut; only the relay is asked for its state.
  if (environnement_) return true;
  return relais_ && relais_->disponible();
}

}  // namespace zarn
