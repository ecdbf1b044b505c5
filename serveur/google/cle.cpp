#include "serveur/google/cle.hpp"

#include "serveur/google/connexion.hpp"
#include "serveur/google/verification_cle.hpp"

namespace zarn::google {

Resultat<CleAffichee> lire_cle_google(const EtatGoogle& etat) {
  if (!etat.coffre) return Echec(Erreur::introuvable());
  return cle_affichee(*etat.coffre, ENTREE_CLE_GOOGLE);
}

std::optional<synchro::CleCompte> cle_depuis_texte(std::string_view texte) {
  if (auto cle = synchro::lire_phrase_secours(texte)) return *cle;
  return cle_du_texte_qr(texte);
}

void lancer_synchro_apres_cle(EtatGoogle& etat, const SourceBase& source) {
  (void)source;
  // The background loop runs at its next turn; the direct run with this key lands with the sync run.
  etat.reveil.signaler();
}

std::optional<std::string> entrer_cle_google(EtatGoogle& etat, const SourceBase& source, std::string_view texte) {
  const auto noter = [&](std::string_view code) {
    noter_erreur_google(etat, code);
    return std::optional<std::string>();
  };
  const auto cle = cle_depuis_texte(texte);
  if (!cle) return std::string("phrase_invalide");
  const std::string phrase = synchro::phrase_de_cle(*cle);
  if (phrase.empty()) return noter("interne");

  auto client = client_drive(etat, DELAI_DRIVE);
  if (client) {
    // Checked against the witness first: a valid but wrong phrase never replaces the key held here.
    auto verifiee = verifier_cle_google(etat, *client, &*cle);
    if (client->renouvellement_change && etat.coffre)
      (void)etat.coffre->ecrire_coffre(ENTREE_RENOUVELLEMENT_GOOGLE, client->renouvellement);
    if (!verifiee) {
      auto code = code_erreur_drive(etat, verifiee.error(), source);
      if (code == "cle_differente") return code;
      return noter(code);
    }
  } else if (!etat.coffre || !etat.coffre->ecrire_coffre(ENTREE_CLE_GOOGLE, phrase)) {
    return noter("coffre");
  }
  noter_erreur_google(etat, std::nullopt);
  lancer_synchro_apres_cle(etat, source);
  return std::nullopt;
}

}  // namespace zarn::google
