#include "serveur/google/connexion.hpp"

#include "noyau/http_client.hpp"
#include "noyau/journal.hpp"
#include "noyau/secret.hpp"
#include "noyau/synchro/cycle.hpp"
#include "noyau/synchro/effacement.hpp"
#include "noyau/synchro/etat.hpp"
#include "noyau/synchro/google/jeton.hpp"
#include "noyau/synchro/google/transport_drive.hpp"
#include "serveur/google/verification_cle.hpp"
#include "types/url.hpp"

namespace zarn::google {

namespace {

constexpr const char* CIBLE = "zarn_serveur::google";

// Records the failure of a return that ended the pending sign-in.
ResultatGoogle<void> echec(EtatGoogle& etat, std::string code) {
  noter_erreur_google(etat, code);
  return tl::unexpected(std::move(code));
}

// Asks Google to revoke the token; every outcome is ignored. With Google's addresses refused, the
// token goes nowhere: the sign-out is this device's alone.
void revoquer(const EtatGoogle& etat, const std::string& renouvellement) {
  if (!etat.adresses) return;
  http_client::OptionsClient options;
  options.delai = DELAI_REVOCATION;
  options.suivre_redirections = false;
  options.corps_des_refus = false;
  http_client::Requete requete;
  requete.methode = "POST";
  requete.adresse = etat.adresses->revocation;
  requete.entetes = {{"content-type", "application/x-www-form-urlencoded"}};
  requete.corps = corps_formulaire({{"token", renouvellement}});
  requete.abandon = &etat.arret;
  const auto reponse = http_client::ClientHttp(options).envoyer(requete);
  if (!reponse || reponse->statut < 200 || reponse->statut > 299)
    journal::info(CIBLE, "révocation du jeton Google sans réponse favorable");
}

// The database forgets the Drive's position and mark; its failure logged and given back.
Resultat<void> quitter_drive(const SourceBase& source) {
  auto oubli = avec_source(source, [](Connexion& c) -> Resultat<void> {
    TransactionEcriture ecriture(c);
    TRY(synchro::oublier_voie(c, synchro::Voie::Drive));
    // The mark of an erase stays owed to its account's Drive; the sign-out it waited for is done.
    TRY(synchro::renoncer_sortie_effacement(c, synchro::Voie::Drive));
    ecriture.valider();
    return {};
  });
  if (!oubli) journal::avert(CIBLE, "position de Drive non oubliée", {{"erreur", affichage_erreur(oubli.error())}});
  return oubli;
}

}  // namespace

void oublier_drive(EtatGoogle& etat, const SourceBase& source) {
  etat.drive_a_oublier.store(true);
  if (quitter_drive(source)) etat.drive_a_oublier.store(false);
}

std::string code_erreur_drive(EtatGoogle& etat, const Erreur& erreur, const SourceBase& source) {
  auto code = code_erreur_google(etat, erreur);
  if (code == "session_expiree") oublier_drive(etat, source);
  return code;
}

std::string adresse_retour_google(const EtatGoogle& etat) {
  return "http://127.0.0.1:" + std::to_string(etat.port) + "/api/google/retour";
}

ResultatGoogle<void> lien_connexion_google(EtatGoogle& etat) {
  // Nothing is opened: the sign-in would lead to Google's public page.
  if (!etat.adresses) return tl::unexpected(std::string(ADRESSE_REFUSEE_GOOGLE));
  if (!etat.client_id) return tl::unexpected(std::string("google_non_configure"));
  auto verificateur = aleatoire_base64url(48);
  auto valeur_etat = aleatoire_base64url(24);
  if (!verificateur || !valeur_etat) return tl::unexpected(std::string("interne"));
  std::string defi = defi_pkce(*verificateur);
  // The challenge and the state value are base64url: nothing in them needs encoding.
  const std::string lien = etat.adresses->autorisation + "?client_id=" + encoder_url(*etat.client_id) +
                           "&redirect_uri=" + encoder_url(adresse_retour_google(etat)) +
                           "&response_type=code&scope=" + encoder_url(PORTEE_GOOGLE) + "&code_challenge=" + defi +
                           "&code_challenge_method=S256&state=" + *valeur_etat + "&access_type=offline&prompt=consent";
  {
    std::lock_guard l(etat.verrou);
    etat.donnees.connexion = ConnexionEnAttente{std::move(*verificateur), std::move(defi), std::move(*valeur_etat)};
    etat.donnees.lien_connexion = lien;
    etat.donnees.erreur.reset();
  }
  // The link is also in the status, so a browser that does not open loses nothing.
  if (etat.ouvreur) etat.ouvreur->ouvrir(lien);
  return {};
}

ResultatGoogle<void> retour_connexion_google(EtatGoogle& etat, const BasePartagee& base,
                                             const std::optional<std::string>& code,
                                             const std::optional<std::string>& state,
                                             const std::optional<std::string>& error) {
  if (!etat.client_id) return tl::unexpected(std::string("google_non_configure"));
  ConnexionEnAttente attente;
  {
    // Compared and taken out under one holding: a sign-in ends once.
    std::lock_guard l(etat.verrou);
    auto& d = etat.donnees;
    if (!state || !d.connexion || !egal_temps_constant(*state, d.connexion->etat))
      return tl::unexpected(std::string("connexion_inattendue"));
    attente = std::move(*d.connexion);
    d.connexion.reset();
    d.lien_connexion.reset();
  }
  if (error) return echec(etat, *error == "access_denied" ? "connexion_refusee" : "connexion_echouee");
  if (!code || code->empty() || code->size() > TAILLE_CODE_MAX) return echec(etat, "connexion_echouee");
  // No sign-in starts without the addresses; a code is never sent to Google's public ones.
  if (!etat.adresses) return echec(etat, std::string(ADRESSE_REFUSEE_GOOGLE));

  auto acces = echanger_code(etat.adresses->jeton, *etat.client_id, etat.client_secret, *code, attente.verificateur,
                             adresse_retour_google(etat), DELAI_JETON, horloge_systeme_ms, &etat.arret);
  if (!acces) return echec(etat, code_erreur_drive(etat, acces.error(), SourceBase{std::nullopt, base}));
  if (!acces->refresh_token) return echec(etat, "connexion_echouee");
  const auto identite = acces->id_token ? lire_id_token(*acces->id_token) : std::nullopt;
  bool autre_compte = false;
  {
    std::lock_guard l(etat.verrou);
    autre_compte = identite && etat.donnees.sub && *etat.donnees.sub != identite->sub;
  }
  // Another Google account: the previous Drive's position and mark go before anything of the new
  // one is kept, since nothing would tell the two apart afterwards. When the database cannot take
  // it, the sign-in fails and changes nothing.
  if (autre_compte)
    if (auto oubli = quitter_drive(SourceBase{std::nullopt, base}); !oubli)
      return echec(etat, std::string(message_erreur(oubli.error()).code));
  // The author comes back: an erase that waited on its mark no longer ends with a sign-out (its
  // mark still goes first, to its own account only).
  if (auto r =
          avec_base(base, [](Connexion& c) { return synchro::renoncer_sortie_effacement(c, synchro::Voie::Drive); });
      !r)
    journal::avert(CIBLE, "effacement inachevé non repris", {{"erreur", affichage_erreur(r.error())}});
  if (!etat.coffre || !etat.coffre->ecrire_coffre(ENTREE_RENOUVELLEMENT_GOOGLE, *acces->refresh_token))
    return echec(etat, "coffre");
  {
    std::lock_guard l(etat.verrou);
    auto& d = etat.donnees;
    if (identite) {
      // Another Google account: the previous one's sync history is not this one's.
      if (d.sub && *d.sub != identite->sub) {
        d.derniere_synchro.reset();
        d.appareils.clear();
        d.espace_octets.reset();
        d.conflits = 0;
      }
      d.sub = identite->sub;
    }
    d.email = identite && !identite->email.empty() ? std::optional(identite->email) : std::nullopt;
    d.accueil_vu = true;
    // Signed in all the same (the token is in the vault); what the file misses is said.
    if (enregistrer_google_json(etat, d))
      d.erreur.reset();
    else
      d.erreur = "interne";
  }
  etat.reveil.signaler();
  return {};
}

Resultat<void> deconnecter_google(EtatGoogle& etat, const BasePartagee& base) {
  return deconnecter_google(etat, SourceBase{std::nullopt, base});
}

Resultat<void> deconnecter_google(EtatGoogle& etat, const SourceBase& source) {
  // Forgotten first: a sign-out the database cannot take leaves the author signed in, the account
  // id with it (another account's sign-in still forgets this Drive then).
  TRY(quitter_drive(source));
  etat.drive_a_oublier.store(false);
  if (etat.coffre) {
    if (auto renouvellement = etat.coffre->lire_coffre(ENTREE_RENOUVELLEMENT_GOOGLE)) revoquer(etat, *renouvellement);
    etat.coffre->effacer_coffre(ENTREE_RENOUVELLEMENT_GOOGLE);
  }
  std::lock_guard l(etat.verrou);
  auto& d = etat.donnees;
  d.connexion.reset();
  d.lien_connexion.reset();
  d.erreur.reset();
  d.conflits = 0;
  d.appareils.clear();
  d.espace_octets.reset();
  d.en_attente = false;
  d.derniere_synchro.reset();
  d.email.reset();
  d.sub.reset();
  d.accueil_vu = true;
  d.rappel_vu = true;
  if (!enregistrer_google_json(etat, d)) d.erreur = "interne";
  return {};
}

namespace {

// The erase itself, the Drive client's new refresh token kept whatever the outcome.
ResultatGoogle<void> effacer_drive(EtatGoogle& etat, ClientDrive& client, const SourceBase& source) {
  // The account's key, when this device holds the one the Drive's data is sealed with: what Drive
  // holds is received before it goes, and the mark is sealed with it. Data this device cannot read
  // is erased unread.
  auto cle = verifier_cle_google(etat, client);
  if (!cle) {
    const Erreur& e = cle.error();
    // Without it what the other devices sent would go unread and unkept: the key first.
    if (e.genre == Erreur::Genre::Synchro &&
        (e.cause == CauseSynchro::CleAbsente || e.cause == CauseSynchro::CleDifferente)) {
      journal::avert(CIBLE, std::string(synchro::EFFACEMENT_SANS_CLE_TEXTE));
      return tl::unexpected(std::string(synchro::CODE_EFFACEMENT_SANS_CLE));
    }
    return tl::unexpected(code_erreur_drive(etat, e, source));
  }
  // A connection of the erase's own: none is held across the network.
  if (!source.chemin_base) return tl::unexpected(std::string("interne"));
  auto propre = synchro::ouvrir_connexion_cycle(*source.chemin_base);
  if (!propre) return tl::unexpected(std::string("interne"));
  std::string compte;
  {
    std::lock_guard l(etat.verrou);
    compte = etat.donnees.sub.value_or("");
  }
  TransportDrive transport(client, **propre);
  transport.poser_compte(std::move(compte));
  auto efface = synchro::effacer_magasin(
      **propre, *cle, transport, etat.lot_reception, [&] { return tout_effacer_drive(client); },
      [](Connexion& c) -> Resultat<void> {
        // When and with what digest each project was last copied: the copies go with the rest.
        c.exec("DELETE FROM synchro_etat WHERE cle LIKE 'copie\\_%' ESCAPE '\\'");
        return {};
      });
  if (!efface) return tl::unexpected(code_erreur_drive(etat, efface.error(), source));
  return {};
}

}  // namespace

ResultatGoogle<void> effacer_google_en_ligne(EtatGoogle& etat, const SourceBase& source) {
  auto client = client_drive(etat, DELAI_DRIVE);
  if (!client) return tl::unexpected(client.error());
  // One exchange with Drive at a time: a run going would read and push through the erase.
  if (etat.en_cours.exchange(true)) return tl::unexpected(std::string("deja_en_cours"));
  auto issue = effacer_drive(etat, *client, source);
  etat.en_cours.store(false);
  if (client->renouvellement_change && etat.coffre)
    (void)etat.coffre->ecrire_coffre(ENTREE_RENOUVELLEMENT_GOOGLE, client->renouvellement);
  if (!issue) return issue;
  if (auto sortie = deconnecter_google(etat, source); !sortie)
    return tl::unexpected(std::string(message_erreur(sortie.error()).code));
  return {};
}

}  // namespace zarn::google
