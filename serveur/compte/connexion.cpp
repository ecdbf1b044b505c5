#include "serveur/compte/connexion.hpp"

#include "noyau/journal.hpp"
#include "noyau/secret.hpp"
#include "noyau/synchro/code_echec.hpp"
#include "noyau/synchro/effacement.hpp"
#include "types/url.hpp"

namespace zarn::compte {

namespace {

constexpr const char* CIBLE = "zarn_serveur::compte";

// The pending sign-in a return took out to exchange its ticket.
struct Tentative {
  std::string verificateur;
  std::optional<std::string> lien;
};

// The code of a return that cannot complete as it stands (no exchange is tried), if it is one.
std::optional<std::string_view> refus_du_retour(const std::optional<std::string>& ticket,
                                                const std::optional<std::string>& erreur) {
  if (erreur) return *erreur == "refuse" ? "connexion_refusee" : "connexion_echouee";
  if (!ticket || ticket->empty() || ticket->size() > TAILLE_TICKET_MAX) return "connexion_echouee";
  return std::nullopt;
}

// The service refused the ticket: the sign-in goes back to pending, with the failure's code, unless
// the author has started another one since, whose status it is no longer.
bool rendre_tentative(EtatCompte& etat, Tentative tentative, std::string code) {
  std::lock_guard l(etat.verrou);
  if (etat.infos.verificateur) return false;
  etat.infos.verificateur = std::move(tentative.verificateur);
  etat.infos.lien = std::move(tentative.lien);
  etat.infos.erreur = std::move(code);
  return false;
}

}  // namespace

std::string adresse_retour_compte(const EtatCompte& etat) {
  return "http://127.0.0.1:" + std::to_string(etat.port) + "/api/compte/retour";
}

void demarrer_connexion_compte(EtatCompte& etat) {
  std::string adresse;
  {
    std::lock_guard l(etat.verrou);
    adresse = etat.infos.adresse;
  }
  if (adresse.empty()) return noter_erreur(etat, "adresse_absente");
  const auto client = synchro::nouveau_client_nuage(adresse, std::nullopt);
  auto verificateur = aleatoire_base64url(32);
  if (!verificateur) return noter_erreur(etat, "interne");
  const std::string lien = client.adresse + "/compte/google/debut?defi=" + defi_pkce(*verificateur) +
                           "&retour=" + encoder_url(adresse_retour_compte(etat));
  {
    std::lock_guard l(etat.verrou);
    etat.infos.verificateur = std::move(*verificateur);
    etat.infos.lien = lien;
    etat.infos.erreur.reset();
  }
  // The link is also in the status, so a browser that does not open loses nothing.
  if (etat.ouvreur) etat.ouvreur->ouvrir(lien);
}

bool terminer_connexion_compte(EtatCompte& etat, const SourceBase& source, const std::optional<std::string>& ticket,
                               const std::optional<std::string>& erreur) {
  Tentative tentative;
  std::string adresse;
  {
    std::unique_lock l(etat.verrou);
    // Another return's exchange in flight (a stranger's ticket, or the author's from another tab):
    // its outcome first.
    const bool connecte_entre_temps = etat.echange_retour.attendre_issue(l);
    // Nothing pending: nothing changes and nobody is called.
    if (!etat.infos.verificateur) return connecte_entre_temps;
    // A return that cannot complete leaves the sign-in pending (the route needs no session, so
    // any page could otherwise end it) and says why in the status.
    if (auto refus = refus_du_retour(ticket, erreur)) {
      etat.infos.erreur = std::string(*refus);
      return false;
    }
    // Taken out under one holding, so that returns coming together make one exchange.
    tentative.verificateur = std::move(*etat.infos.verificateur);
    tentative.lien = std::move(etat.infos.lien);
    etat.infos.verificateur.reset();
    etat.infos.lien.reset();
    adresse = etat.infos.adresse;
    etat.echange_retour.commencer();
  }
  // However it ends, the returns waiting on this exchange go on once its outcome is settled.
  struct Fin {
    EtatCompte& etat;
    bool connecte = false;
    ~Fin() {
      std::lock_guard l(etat.verrou);
      etat.echange_retour.finir(connecte);
    }
  } fin{etat};

  auto client = synchro::nouveau_client_nuage(adresse, std::nullopt, etat.temps.delais_requetes);
  client.abandon = &etat.arret;
  auto reponse = synchro::envoyer_requete_nuage(
      client, "/compte/jetons", json::Json{{"ticket", *ticket}, {"verificateur", tentative.verificateur}});
  auto jetons = reponse ? synchro::lire_jetons(*reponse) : Resultat<synchro::Jetons>(Echec(reponse.error()));
  // A refused ticket is no refused session: a pair already held stays.
  if (!jetons)
    return rendre_tentative(etat, std::move(tentative), std::string(synchro::code_echec_synchro(jetons.error())));

  client.jetons = std::move(*jetons);
  auto compte = synchro::lire_compte(client);
  const synchro::Jetons paire = *client.jetons;
  {
    std::lock_guard l(etat.verrou_client);
    etat.client = std::move(client);
  }
  // A pair the vault refused is no sign-in: the status would say signed out.
  if (!ranger_jetons(etat, paire)) {
    std::lock_guard l(etat.verrou_client);
    if (etat.client && etat.client->jetons == paire) etat.client.reset();
    return false;
  }
  if (auto r = avec_source(source,
                           [](Connexion& c) { return synchro::renoncer_sortie_effacement(c, synchro::Voie::Nuage); });
      !r)
    journal::avert(CIBLE, "effacement inachevé non repris", {{"erreur", affichage_erreur(r.error())}});
  bool ecrit = true;
  if (compte) {
    {
      std::lock_guard l(etat.verrou);
      etat.infos.credits = compte->credits;
    }
    ecrit = enregistrer_compte(etat, [&](DonneesCompte& d) { d.email = compte->email; });
  }
  // Signed in all the same (the pair is in the vault); an e-mail the file could not keep is not shown.
  noter_erreur(etat, ecrit ? std::nullopt : std::optional<std::string_view>("interne"));
  fin.connecte = true;
  reveiller(etat);
  return true;
}

}  // namespace zarn::compte
