#include "serveur/compte/etat.hpp"

#include <fstream>

#include "noyau/environnement.hpp"
#include "noyau/fichier_atomique.hpp"
#include "noyau/journal.hpp"
#include "noyau/synchro/code_echec.hpp"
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
  etat->infos.adresse = config::adresse_nuage(lu, lire_variable("ZARN_NUAGE_ADRESSE")).value_or("");
  etat->infos.email = lu.email;
  etat->infos.derniere_synchro = lu.derniere_synchro;
  etat->coffre = std::move(coffre);
  etat->ouvreur = std::move(ouvreur);
  etat->port = port;
  etat->agent_local = agent_local;
  if (auto t = temps_de(lire_variable("ZARN_COMPTE_BOUCLE_S"))) etat->temps = *t;
  return etat;
}

bool compte_connecte(EtatCompte& etat) {
  {
    std::lock_guard l(etat.verrou);
    if (etat.infos.adresse.empty()) return false;
  }
  return etat.coffre && etat.coffre->contient_coffre(ENTREE_RENOUVELLEMENT);
}

ResultatCompte<synchro::ClientNuage*> client_compte(EtatCompte& etat) {
  if (etat.client) return &*etat.client;
  std::string adresse;
  {
    std::lock_guard l(etat.verrou);
    adresse = etat.infos.adresse;
  }
  if (adresse.empty()) return tl::unexpected(std::string("adresse_absente"));
  auto renouvellement = etat.coffre ? etat.coffre->lire_coffre(ENTREE_RENOUVELLEMENT) : std::nullopt;
  if (!renouvellement) return tl::unexpected(std::string("pas_connecte"));
  synchro::Jetons paire{etat.coffre->lire_coffre(ENTREE_ACCES).value_or(""), std::move(*renouvellement)};
  {
    std::lock_guard l(etat.verrou);
    etat.infos.jetons = paire;
  }
  etat.client.emplace(synchro::nouveau_client_nuage(adresse, std::move(paire), etat.temps.delai_requetes));
  etat.client->abandon = &etat.arret;
  return &*etat.client;
}

bool ranger_jetons(EtatCompte& etat, const synchro::ClientNuage& client) {
  if (!client.jetons) return true;
  // The vault may take its time (a locked keyring asks the author): the state lock, which the
  // health probe takes, is not held meanwhile; the pair's two entries are written under a lock
  // of their own.
  std::lock_guard ecriture(etat.verrou_coffre);
  {
    std::lock_guard l(etat.verrou);
    if (etat.infos.jetons == client.jetons) return true;
  }
  const bool ecrits = etat.coffre && etat.coffre->ecrire_coffre(ENTREE_ACCES, client.jetons->acces) &&
                      etat.coffre->ecrire_coffre(ENTREE_RENOUVELLEMENT, client.jetons->renouvellement);
  std::lock_guard l(etat.verrou);
  if (ecrits)
    etat.infos.jetons = client.jetons;
  else
    etat.infos.erreur = "coffre";
  return ecrits;
}

void oublier_jetons(EtatCompte& etat, bool client_verrouille) {
  if (etat.coffre) {
    etat.coffre->effacer_coffre(ENTREE_ACCES);
    etat.coffre->effacer_coffre(ENTREE_RENOUVELLEMENT);
  }
  if (client_verrouille) {
    etat.client.reset();
  } else {
    std::lock_guard l(etat.verrou_client);
    etat.client.reset();
  }
  std::lock_guard l(etat.verrou);
  etat.infos.jetons.reset();
  etat.infos.credits.reset();
}

std::string code_erreur_compte(EtatCompte& etat, const Erreur& erreur, bool client_verrouille) {
  // Only a refusal of the session itself, seen at the service's reply, signs the author out.
  if (erreur.genre == Erreur::Genre::Synchro && erreur.cause == CauseSynchro::SessionRefusee)
    oublier_jetons(etat, client_verrouille);
  return std::string(synchro::code_echec_synchro(erreur));
}

void noter_erreur(EtatCompte& etat, std::optional<std::string_view> code) {
  std::lock_guard l(etat.verrou);
  if (code)
    etat.infos.erreur = std::string(*code);
  else
    etat.infos.erreur.reset();
}

bool enregistrer_compte(const EtatCompte& etat) {
  if (!etat.chemin) return true;
  json::JsonOrdonne j = json::JsonOrdonne::object();
  j["adresse"] = etat.infos.adresse;
  j["email"] = etat.infos.email ? json::JsonOrdonne(*etat.infos.email) : json::JsonOrdonne(nullptr);
  j["derniere_synchro"] =
      etat.infos.derniere_synchro ? json::JsonOrdonne(*etat.infos.derniere_synchro) : json::JsonOrdonne(nullptr);
  auto r = ecrire_fichier_atomique(*etat.chemin, j.dump(2));
  if (!r) journal::erreur("zarn_serveur::compte", "compte.json non écrit", {{"erreur", affichage_erreur(r.error())}});
  return r.has_value();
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
}

StatutCompte statut_compte(EtatCompte& etat) {
  StatutCompte s;
  s.connecte = compte_connecte(etat);
  std::lock_guard l(etat.verrou);
  const auto& i = etat.infos;
  s.adresse = i.adresse;
  if (s.connecte) {
    s.email = i.email;
    s.derniere_synchro = i.derniere_synchro;
    s.credits = i.credits;
  }
  s.cle_presente = etat.coffre && etat.coffre->lire_coffre(ENTREE_CLE).has_value();
  s.connexion_en_attente = i.verificateur.has_value();
  s.lien_connexion = i.lien;
  s.en_cours = etat.en_cours.load();
  s.erreur = i.erreur;
  s.agent_en_ligne = s.connecte && !etat.agent_local;
  return s;
}

}  // namespace zarn::compte
