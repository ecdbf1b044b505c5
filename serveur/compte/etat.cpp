#include "serveur/compte/etat.hpp"

#include <fstream>

#include "noyau/environnement.hpp"
#include "noyau/fichier_atomique.hpp"
#include "noyau/journal.hpp"
#include "noyau/synchro/code_echec.hpp"
#include "serveur/config/adresses_services.hpp"
#include "serveur/config/fichiers.hpp"
#include "serveur/http/requete.hpp"

namespace zarn::compte {

namespace {

// "<first wait>,<period>" in whole seconds; anything else keeps the defaults.
std::optional<TempsCompte> temps_de(const std::optional<std::string>& texte) {
  if (!texte) return std::nullopt;
  const auto virgule = texte->find(',');
  if (virgule == std::string::npos) return std::nullopt;
  const auto premiere = http::entier_decimal(std::string_view(*texte).substr(0, virgule));
  const auto periode = http::entier_decimal(std::string_view(*texte).substr(virgule + 1));
  if (!premiere || !periode || *premiere < 0 || *periode < 0) return std::nullopt;
  TempsCompte t;
  t.premiere_attente = std::chrono::seconds(*premiere);
  t.periode = std::chrono::seconds(*periode);
  return t;
}

}  // namespace

EtatComptePartage creer_etat_compte(const std::filesystem::path& donnees, CoffrePartage coffre, OuvreurPartage ouvreur,
                                    std::uint16_t port, bool agent_local) {
  auto etat = std::make_shared<EtatCompte>();
  etat->chemin = donnees / FICHIER_COMPTE;
  const auto lu = config::lire_compte(*etat->chemin);
  auto adresse = config::adresse_nuage(lu, lire_variable_stricte(VARIABLE_NUAGE));
  if (!adresse) {
    journal::avert("zarn_serveur::compte",
                   config::message_adresse_refusee(VARIABLE_NUAGE, adresse.error(),
                                                   "aucun service en ligne n'est réglé, et aucun n'est pris à sa "
                                                   "place"));
    etat->variable_refusee = true;
  }
  etat->infos.adresse = adresse.value_or(std::nullopt).value_or("");
  etat->infos.email = lu.email;
  etat->infos.derniere_synchro = lu.derniere_synchro;
  etat->coffre = std::move(coffre);
  etat->ouvreur = std::move(ouvreur);
  etat->port = port;
  etat->agent_local = agent_local;
  if (auto t = temps_de(lire_variable("ZARN_COMPTE_BOUCLE_S"))) etat->temps = *t;
  etat->lot_reception = synchro::lot_changements_configure();
  relire_connexion(*etat);
  return etat;
}

bool compte_connecte(const EtatCompte& etat) { return etat.connecte.load(); }

bool relire_connexion(EtatCompte& etat) {
  bool adresse = false;
  {
    std::lock_guard l(etat.verrou);
    adresse = !etat.infos.adresse.empty();
  }
  // Under the vault's lock, so that a sign-out or a sign-in going on meanwhile has the last word.
  std::lock_guard coffre(etat.verrou_coffre);
  const bool connecte = adresse && etat.coffre && etat.coffre->contient_coffre(ENTREE_RENOUVELLEMENT);
  etat.connecte.store(connecte);
  return connecte;
}

namespace {

Echec pas_connecte() { return Echec(Erreur::synchro("pas connecté", CauseSynchro::PasConnecte)); }

// The copy a request works with: the slot's, its renewals through the account.
synchro::ClientNuage copie_pour_requete(EtatCompte& etat, const synchro::ClientNuage& client) {
  synchro::ClientNuage copie = client;
  copie.renouveler = [&etat](const synchro::Jetons& refusee) { return renouveler_compte(etat, refusee); };
  return copie;
}

}  // namespace

ResultatCompte<synchro::ClientNuage> client_compte(EtatCompte& etat) {
  std::uint64_t oublis = 0;
  std::optional<synchro::ClientNuage> client;
  {
    std::lock_guard l(etat.verrou_client);
    if (etat.client) client = copie_pour_requete(etat, *etat.client);
    oublis = etat.oublis;
  }
  if (client) {
    // A renewed pair the vault refused to take is offered to it again.
    bool a_ranger = false;
    {
      std::lock_guard l(etat.verrou);
      a_ranger = client->jetons && etat.infos.jetons != client->jetons;
    }
    if (a_ranger) ranger_jetons(etat, *client->jetons);
    return std::move(*client);
  }
  std::string adresse;
  {
    std::lock_guard l(etat.verrou);
    adresse = etat.infos.adresse;
  }
  if (adresse.empty()) return tl::unexpected(std::string("adresse_absente"));
  // The vault may take its time (a locked keyring asks the author): no lock is held meanwhile.
  auto renouvellement = etat.coffre ? etat.coffre->lire_coffre(ENTREE_RENOUVELLEMENT) : std::nullopt;
  if (!renouvellement) {
    relire_connexion(etat);
    return tl::unexpected(std::string("pas_connecte"));
  }
  synchro::Jetons paire{etat.coffre->lire_coffre(ENTREE_ACCES).value_or(""), std::move(*renouvellement)};
  std::lock_guard l(etat.verrou_client);
  if (!etat.client) {
    // A sign-out while the vault was read: what it gave is no one's pair now.
    if (etat.oublis != oublis) return tl::unexpected(std::string("pas_connecte"));
    {
      std::lock_guard e(etat.verrou);
      etat.infos.jetons = paire;
    }
    etat.client.emplace(synchro::nouveau_client_nuage(adresse, std::move(paire), etat.temps.delais_requetes));
    etat.client->abandon = &etat.arret;
  }
  return copie_pour_requete(etat, *etat.client);
}

Resultat<synchro::Jetons> renouveler_compte(EtatCompte& etat, const synchro::Jetons& refusee) {
  std::lock_guard renouvellement(etat.verrou_renouvellement);
  std::optional<synchro::ClientNuage> client;
  {
    std::lock_guard l(etat.verrou_client);
    if (!etat.client || !etat.client->jetons) return pas_connecte();
    // Another request renewed it meanwhile: its pair serves.
    if (*etat.client->jetons != refusee) return *etat.client->jetons;
    client = *etat.client;
  }
  auto paire = TRY(synchro::renouveler_jetons(*client));
  {
    std::lock_guard l(etat.verrou_client);
    // Signed out (or in again) during the renewal: this pair is no one's.
    if (!etat.client || etat.client->jetons != refusee) return pas_connecte();
    etat.client->jetons = paire;
  }
  ranger_jetons(etat, paire);
  return paire;
}

bool ranger_jetons(EtatCompte& etat, const synchro::Jetons& paire) {
  // The vault may take its time (a locked keyring asks the author): the state lock, which the
  // health probe's callers take, is not held meanwhile; the pair's two entries are written under
  // a lock of their own.
  std::lock_guard ecriture(etat.verrou_coffre);
  {
    std::lock_guard l(etat.verrou_client);
    if (!etat.client || etat.client->jetons != paire) return true;
  }
  {
    std::lock_guard l(etat.verrou);
    if (etat.infos.jetons == paire) return true;
  }
  const bool ecrits = etat.coffre && etat.coffre->ecrire_coffre(ENTREE_ACCES, paire.acces) &&
                      etat.coffre->ecrire_coffre(ENTREE_RENOUVELLEMENT, paire.renouvellement);
  if (ecrits) etat.connecte.store(true);
  std::lock_guard l(etat.verrou);
  if (ecrits)
    etat.infos.jetons = paire;
  else
    etat.infos.erreur = "coffre";
  return ecrits;
}

void oublier_jetons(EtatCompte& etat) {
  {
    std::lock_guard l(etat.verrou_client);
    etat.client.reset();
    ++etat.oublis;
  }
  {
    std::lock_guard coffre(etat.verrou_coffre);
    etat.connecte.store(false);
    if (etat.coffre) {
      etat.coffre->effacer_coffre(ENTREE_ACCES);
      etat.coffre->effacer_coffre(ENTREE_RENOUVELLEMENT);
    }
  }
  std::lock_guard l(etat.verrou);
  etat.infos.jetons.reset();
  etat.infos.credits.reset();
}

std::string code_erreur_compte(EtatCompte& etat, const Erreur& erreur) {
  // Only a refusal of the session itself, seen at the service's reply, signs the author out.
  if (erreur.genre == Erreur::Genre::Synchro && erreur.cause == CauseSynchro::SessionRefusee) {
    oublier_jetons(etat);
    etat.service_refuse.store(true);
  }
  return std::string(synchro::code_echec_synchro(erreur));
}

void noter_erreur(EtatCompte& etat, std::optional<std::string_view> code) {
  std::lock_guard l(etat.verrou);
  if (code)
    etat.infos.erreur = std::string(*code);
  else
    etat.infos.erreur.reset();
}

namespace {

bool ecrire_fiche(EtatCompte& etat, const std::function<void(DonneesCompte&)>& changer, bool prendre) {
  std::lock_guard fichier(etat.verrou_fichier);
  DonneesCompte fiche;
  {
    std::lock_guard l(etat.verrou);
    fiche = etat.infos;
  }
  if (changer) changer(fiche);
  if (etat.chemin) {
    json::JsonOrdonne j = json::JsonOrdonne::object();
    j["adresse"] = fiche.adresse;
    j["email"] = fiche.email ? json::JsonOrdonne(*fiche.email) : json::JsonOrdonne(nullptr);
    j["derniere_synchro"] =
        fiche.derniere_synchro ? json::JsonOrdonne(*fiche.derniere_synchro) : json::JsonOrdonne(nullptr);
    if (auto r = ecrire_fichier_atomique(*etat.chemin, j.dump(2)); !r) {
      journal::erreur("zarn_serveur::compte", "compte.json non écrit", {{"erreur", affichage_erreur(r.error())}});
      return false;
    }
  }
  if (prendre && changer) {
    std::lock_guard l(etat.verrou);
    changer(etat.infos);
  }
  return true;
}

}  // namespace

bool enregistrer_compte(EtatCompte& etat, const std::function<void(DonneesCompte&)>& changer) {
  return ecrire_fiche(etat, changer, true);
}

bool ecrire_compte(EtatCompte& etat, const std::function<void(DonneesCompte&)>& changer) {
  return ecrire_fiche(etat, changer, false);
}

void reveiller(EtatCompte& etat) { etat.reveil.signaler(); }

void champs_json(EcrivainJson& e, const StatutCompte& s) {
  e("adresse", s.adresse);
  e("connecte", s.connecte);
  e("email", s.email);
  e("cle_presente", s.cle_presente);
  e("connexion_en_attente", s.connexion_en_attente);
  e("lien_connexion", s.lien_connexion);
  e("derniere_synchro", s.derniere_synchro);
  e("en_cours", s.en_cours);
  e("erreur", s.erreur);
  e("credits", s.credits);
  e("agent_en_ligne", s.agent_en_ligne);
  e("images_a_remplacer", s.images_a_remplacer);
  e("adresse_refusee", s.adresse_refusee);
}

StatutCompte statut_compte(EtatCompte& etat) {
  StatutCompte s;
  // The vault first, outside the state lock: a locked keyring may keep it for as long as the
  // author takes to answer it.
  s.connecte = relire_connexion(etat);
  s.cle_presente = etat.coffre && etat.coffre->lire_coffre(ENTREE_CLE).has_value();
  std::lock_guard l(etat.verrou);
  const auto& i = etat.infos;
  s.adresse = i.adresse;
  if (s.connecte) {
    s.email = i.email;
    s.derniere_synchro = i.derniere_synchro;
    s.credits = i.credits;
  }
  s.connexion_en_attente = i.verificateur.has_value();
  s.lien_connexion = i.lien;
  s.en_cours = etat.en_cours.load();
  s.erreur = i.erreur;
  s.agent_en_ligne = s.connecte && !etat.agent_local;
  if (etat.variable_refusee && i.adresse.empty()) s.adresse_refusee = std::string(VARIABLE_NUAGE);
  return s;
}

}  // namespace zarn::compte
