#include "serveur/compte/cle.hpp"

#include "noyau/synchro/cle.hpp"

namespace zarn::compte {

Resultat<CleAffichee> lire_cle_compte(EtatCompte& etat) {
  if (!etat.coffre) return Echec(Erreur::introuvable());
  return cle_affichee(*etat.coffre, ENTREE_CLE);
}

void entrer_cle_compte(EtatCompte& etat, std::string_view texte) {
  auto cle = synchro::lire_phrase_secours(texte);
  if (!cle) return noter_erreur(etat, "phrase_invalide");
  const std::string phrase = synchro::phrase_de_cle(*cle);
  if (phrase.empty()) return noter_erreur(etat, "interne");
  if (!etat.coffre || !etat.coffre->ecrire_coffre(ENTREE_CLE, phrase)) return noter_erreur(etat, "coffre");
  noter_erreur(etat, std::nullopt);
  reveiller(etat);
}

}  // namespace zarn::compte
