/*
 * Shows the account key held in the vault, or replaces it from typed words.
 */
#include "serveur/compte/cle.hpp"

#include "noyau/synchro/cle.hpp"

namespace zarn::compte {

Resultat<CleAffichee> lire_cle_compte(EtatCompte& etat) {
  if (!etat.coffre) return Echec(Erreur::introuvable());
  return cle_affichee(*etat.coffre, ENTREE_CLE);
}

std::optional<std::string> entrer_cle_compte(EtatCompte& etat, std::string_view texte) {
  auto cle = synchro::lire_phrase_secours(texte);
  if (!cle) return std::string("phrase_invalide");
  const std::string phrase = synchro::phrase_de_cle(*cle);
  if (phrase.empty())
    noter_erreur(etat, "interne");
  else if (!etat.coffre || !etat.coffre->ecrire_coffre(ENTREE_CLE, phrase))
    noter_erreur(etat, "coffre");
  else {
    // Cleared first, so that this cannot erase an error recorded after the wake-up.
    noter_erreur(etat, std::nullopt);
    reveiller(etat);
  }
  // Also reached when storing failed, which only the recorded error then tells.
  return std::nullopt;
}

}  // namespace zarn::compte
