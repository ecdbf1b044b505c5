#include "serveur/compte/connexion.hpp"

#include "noyau/secret.hpp"
#include "types/url.hpp"

namespace zarn::compte {

namespace {

// Records the failure of the sign-in a return took out, unless the author has started another
// one since, whose status it is no longer.
bool echec_retour(EtatCompte& etat, std::string_view code) {
  std::lock_guard l(etat.verrou);
  if (!etat.infos.verificateur) etat.infos.erreur = std::string(code);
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

bool terminer_connexion_compte(EtatCompte& etat, const std::optional<std::string>& ticket,
                               const std::optional<std::string>& erreur) {
  std::string verificateur, adresse;
  {
    // Taken out under one holding: the pending sign-in is used up by the first return, whatever
    // follows, so that returns coming together make one exchange, and a return with nothing
    // pending changes nothing and calls nobody.
    std::lock_guard l(etat.verrou);
    if (!etat.infos.verificateur) return false;
    verificateur = std::move(*etat.infos.verificateur);
    etat.infos.verificateur.reset();
    etat.infos.lien.reset();
    adresse = etat.infos.adresse;
  }
  if (erreur) return echec_retour(etat, *erreur == "refuse" ? "connexion_refusee" : "connexion_echouee");
  if (!ticket || ticket->empty() || ticket->size() > TAILLE_TICKET_MAX) return echec_retour(etat, "connexion_echouee");

  auto client = synchro::nouveau_client_nuage(adresse, std::nullopt, etat.temps.delai_requetes);
  client.abandon = &etat.arret;
  auto reponse = synchro::envoyer_requete_nuage(client, "/compte/jetons",
                                                json::Json{{"ticket", *ticket}, {"verificateur", verificateur}});
  auto jetons = reponse ? synchro::lire_jetons(*reponse) : Resultat<synchro::Jetons>(Echec(reponse.error()));
  if (!jetons) return echec_retour(etat, code_erreur_compte(etat, jetons.error()));

  client.jetons = std::move(*jetons);
  auto compte = synchro::lire_compte(client);
  // A pair the vault refused is no sign-in: the status would say signed out.
  if (!ranger_jetons(etat, client)) return false;
  bool ecrit = true;
  if (compte) {
    std::lock_guard l(etat.verrou);
    etat.infos.email = compte->email;
    etat.infos.credits = compte->credits;
    ecrit = enregistrer_compte(etat);
  }
  {
    std::lock_guard l(etat.verrou_client);
    etat.client = std::move(client);
  }
  // Signed in all the same (the pair is in the vault); the e-mail will not outlive a restart.
  noter_erreur(etat, ecrit ? std::nullopt : std::optional<std::string_view>("interne"));
  reveiller(etat);
  return true;
}

}  // namespace zarn::compte
