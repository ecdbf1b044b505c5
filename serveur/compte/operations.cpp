#include "serveur/compte/operations.hpp"

#include <utility>

#include "noyau/journal.hpp"
#include "noyau/synchro/cle.hpp"
#include "noyau/synchro/cycle.hpp"
#include "noyau/synchro/effacement.hpp"
#include "noyau/synchro/etat.hpp"
#include "noyau/synchro/transport_nuage.hpp"
#include "types/casse.hpp"
#include "types/url.hpp"

namespace zarn::compte {

namespace {

constexpr const char* CIBLE = "zarn_serveur::compte";

// The author leaves the service on this device: the journal stops waiting for it. For another
// address, an erase mark still owed goes too: it was the old store's.
Resultat<void> oublier_service(const SourceBase& source, bool autre_adresse = false) {
  auto oubli = avec_source(source, [&](Connexion& c) -> Resultat<void> {
    TransactionEcriture ecriture(c);
    TRY(synchro::oublier_voie(c, synchro::Voie::Nuage));
    // The mark of an erase stays owed to the store; the sign-out it waited for is done.
    TRY(autre_adresse ? synchro::devoir_marque_effacement(c, synchro::Voie::Nuage, false)
                      : synchro::renoncer_sortie_effacement(c, synchro::Voie::Nuage));
    ecriture.valider();
    return {};
  });
  if (!oubli) journal::avert(CIBLE, "position du service non oubliée", {{"erreur", affichage_erreur(oubli.error())}});
  return oubli;
}

void effacer_fiche(DonneesCompte& i) {
  i.email.reset();
  i.derniere_synchro.reset();
  i.verificateur.reset();
  i.lien.reset();
  i.erreur.reset();
}

}  // namespace

void oublier_service_refuse(EtatCompte& etat, const SourceBase& source) {
  if (!etat.service_refuse.load()) return;
  // Taken back only once done: a refusal seen meanwhile asks for the same.
  if (oublier_service(source)) etat.service_refuse.store(false);
}

Resultat<void> changer_adresse(EtatCompte& etat, const BasePartagee& base, std::string_view texte) {
  std::string adresse(retirer_blancs_unicode(texte));
  while (!adresse.empty() && adresse.back() == '/') adresse.pop_back();
  if (!adresse.empty()) {
    auto lue = adresse_de_service(adresse);
    if (!lue) {
      noter_erreur(etat, "adresse_invalide");
      return {};
    }
    adresse = std::move(*lue);
  }
  {
    std::lock_guard l(etat.verrou);
    if (adresse == etat.infos.adresse) return {};
  }
  // The previous service's position and mark would pass for the new one's: they go first, and a
  // change that cannot forget them does not happen.
  TRY(oublier_service(SourceBase{std::nullopt, base}, true));
  const auto nouvelle = [&](DonneesCompte& d) {
    d.adresse = adresse;
    effacer_fiche(d);
  };
  // Written first: an address the file cannot keep is not taken, and the author stays signed in.
  if (!ecrire_compte(etat, nouvelle)) {
    noter_erreur(etat, "interne");
    return {};
  }
  // Taken once the old pair is gone: no request ever pairs it with the new address.
  oublier_jetons(etat);
  if (!enregistrer_compte(etat, nouvelle)) noter_erreur(etat, "interne");
  return {};
}

Resultat<void> deconnecter_compte(EtatCompte& etat, const BasePartagee& base) {
  return deconnecter_compte(etat, SourceBase{std::nullopt, base});
}

Resultat<void> deconnecter_compte(EtatCompte& etat, const SourceBase& source) {
  // Forgotten first: a sign-out the database cannot take leaves the author signed in.
  TRY(oublier_service(source));
  // The pair is forgotten here first, then the service is told: a request going on meanwhile finds
  // the author signed out rather than renewing a pair being given up.
  auto client = client_compte(etat);
  oublier_jetons(etat);
  if (client && client->jetons) {
    const std::string renouvellement = std::move(client->jetons->renouvellement);
    client->jetons.reset();
    (void)synchro::envoyer_requete_nuage(*client, "/compte/deconnexion",
                                         json::Json{{"renouvellement", renouvellement}});
  }
  if (!enregistrer_compte(etat, effacer_fiche)) noter_erreur(etat, "interne");
  return {};
}

namespace {

// The erase itself: the code of its first failure, nothing on success.
std::optional<std::string> effacer_service(EtatCompte& etat, const SourceBase& source) {
  auto client = client_compte(etat);
  if (!client) return client.error();
  // Only with the account's key: what the store holds is received before it goes, and the mark is
  // sealed with it. Without it the other devices' changes there would go unread and unkept.
  std::optional<synchro::CleCompte> cle;
  if (etat.coffre)
    if (auto phrase = etat.coffre->lire_coffre(ENTREE_CLE))
      if (auto lue = synchro::lire_phrase_secours(*phrase)) cle = std::move(*lue);
  if (!cle) {
    journal::avert(CIBLE, std::string(synchro::EFFACEMENT_SANS_CLE_TEXTE));
    return std::string(synchro::CODE_EFFACEMENT_SANS_CLE);
  }
  // A connection of the erase's own: none is held across the network.
  if (!source.chemin_base) return "interne";
  auto propre = synchro::ouvrir_connexion_cycle(*source.chemin_base);
  if (!propre) return "interne";
  std::string compte;
  {
    std::lock_guard l(etat.verrou);
    compte = etat.infos.email.value_or("");
  }
  synchro::TransportNuage transport(*client, synchro::dossier_de_la_base(**propre));
  transport.poser_compte(std::move(compte));
  auto efface = synchro::effacer_magasin(**propre, *cle, transport, etat.lot_reception, [&]() -> Resultat<void> {
    const auto reponse = TRY(synchro::requete_autorisee(*client, "DELETE", "/synchro/paquets"));
    TRY(synchro::lire_reponse_nuage(reponse));
    return {};
  });
  if (!efface) return code_erreur_compte(etat, efface.error());
  return std::nullopt;
}

}  // namespace

void effacer_en_ligne(EtatCompte& etat, const SourceBase& source) {
  // One exchange with the store at a time: a run going would read and push through the erase.
  if (etat.en_cours.exchange(true)) {
    noter_erreur(etat, "deja_en_cours");
    return;
  }
  auto code = effacer_service(etat, source);
  etat.en_cours.store(false);
  // A sign-in the service ended is left as the author's sign-out leaves it.
  oublier_service_refuse(etat, source);
  if (!code) {
    if (auto sortie = deconnecter_compte(etat, source); !sortie)
      code = std::string(message_erreur(sortie.error()).code);
    if (!code) return;
  }
  noter_erreur(etat, *code);
}

}  // namespace zarn::compte
