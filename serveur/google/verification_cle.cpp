#include "serveur/google/verification_cle.hpp"

#include "noyau/synchro/google/transport_drive.hpp"

namespace zarn::google {

namespace {

std::optional<synchro::CleCompte> cle_du_coffre(const EtatGoogle& etat) {
  auto phrase = etat.coffre ? etat.coffre->lire_coffre(ENTREE_CLE_GOOGLE) : std::nullopt;
  if (!phrase) return std::nullopt;
  // A stored phrase that does not read counts as no key.
  auto cle = synchro::lire_phrase_secours(*phrase);
  if (!cle) return std::nullopt;
  return *cle;
}

}  // namespace

Resultat<synchro::CleCompte> verifier_cle_google(const EtatGoogle& etat, ClientDrive& client,
                                                 const synchro::CleCompte* entree) {
  const std::optional<synchro::CleCompte> locale = entree ? std::optional(*entree) : cle_du_coffre(etat);
  const auto temoin = TRY(lire_temoin(client));
  const auto texte_cle = TRY(lire_fichier_cle(client));

  synchro::CleCompte candidate;
  bool a_ranger = entree != nullptr;
  if (texte_cle) {
    auto cle_fichier = synchro::lire_phrase_secours(*texte_cle);
    if (!cle_fichier) return Echec(Erreur::synchro("clé illisible", CauseSynchro::CleInvalide));
    if (locale) {
      if (!synchro::meme_cle(*locale, *cle_fichier)) return Echec(synchro::erreur_cle_differente());
      candidate = *locale;
    } else {
      candidate = *cle_fichier;
      a_ranger = true;
    }
  } else if (locale) {
    candidate = *locale;
  } else if (temoin) {
    return Echec(synchro::erreur_cle_absente());
  } else {
    // Only an empty folder gets a new key: data already there was sealed with another one.
    if (TRY(espace_utilise(client)) != 0) return Echec(synchro::erreur_cle_absente());
    candidate = TRY(synchro::nouvelle_cle_compte());
    a_ranger = true;
  }

  if (temoin) {
    if (!synchro::verifier_temoin(candidate, *temoin)) return Echec(synchro::erreur_cle_differente());
  } else {
    const auto scelle = TRY(synchro::sceller_paquet(candidate.donnees, synchro::TEMOIN_PHRASE, synchro::TEMOIN_ROLE));
    TRY(ecrire_temoin(client, scelle));
    // Two devices writing at once both keep the oldest witness.
    const auto relu = TRY(lire_temoin(client));
    if (!relu) return Echec(synchro::erreur_cle_absente());
    if (!synchro::verifier_temoin(candidate, *relu)) return Echec(synchro::erreur_cle_differente());
  }

  // The clear-text phrase leaves Drive only once its key passed the witness.
  if (texte_cle) TRY(effacer_fichiers_cle(client));

  if (a_ranger) {
    const std::string phrase = synchro::phrase_de_cle(candidate);
    if (phrase.empty()) return Echec(Erreur::interne("phrase de la clé"));
    if (!etat.coffre || !etat.coffre->ecrire_coffre(ENTREE_CLE_GOOGLE, phrase))
      return Echec(Erreur::synchro("coffre", CauseSynchro::Coffre));
  }
  return candidate;
}

}  // namespace zarn::google
