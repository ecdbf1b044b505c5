/*
 * Builds the shared Google state, saves the lasting part of its record and turns the whole into a
 * status for the interface. Being signed in is not a field: it is the refresh token's presence in
 * the vault, looked up again when needed, so erasing the token is enough to change the answer.
 * Drive work starts from client_drive, and its failures become short codes that the record keeps
 * for the status. `verrou` guards the record alone; addresses, client and vault are read without
 * it.
 */
#include "serveur/google/etat.hpp"

#include <fstream>

#include "noyau/fichier_atomique.hpp"
#include "noyau/journal.hpp"
#include "noyau/synchro/code_echec.hpp"
#include "serveur/config/adresses_services.hpp"
#include "serveur/config/fichiers.hpp"

namespace zarn::google {

// The record is filled without the lock because nobody else holds the state yet. Only the five
// saved values come back: a pending sign-in, an error or a conflict count does not survive a
// restart.
EtatGooglePartage creer_etat_google(ParametresGoogle p) {
  auto etat = std::make_shared<EtatGoogle>();
  etat->adresses = std::move(p.adresses);
  etat->chemin = std::move(p.chemin);
  etat->port = p.port;
  etat->client_id = std::move(p.client_id);
  etat->client_secret = std::move(p.client_secret);
  etat->coffre = std::move(p.coffre);
  etat->ouvreur = std::move(p.ouvreur);
  if (etat->chemin) {
    const auto lu = config::lire_google(*etat->chemin);
    auto& d = etat->donnees;
    d.email = lu.email;
    d.sub = lu.sub;
    d.derniere_synchro = lu.derniere_synchro;
    d.accueil_vu = lu.accueil_vu;
    d.rappel_vu = lu.rappel_vu;
  }
  return etat;
}

EtatGooglePartage etat_google_du_demarrage(const std::filesystem::path& donnees, CoffrePartage coffre,
                                           OuvreurPartage ouvreur, std::uint16_t port) {
  ParametresGoogle p;
  p.adresses = config::adresses_google();
  p.chemin = donnees / FICHIER_GOOGLE;
  p.port = port;
  // An environment that cannot be read ends the search: google-client.json is not opened and the
  // client stays absent. Otherwise both sources go to choisir_client_google, and no choice also
  // leaves `client_id` empty.
  if (auto environnement = config::client_google_environnement(); !environnement) {
    journal::avert("zarn_serveur::google",
                   message_illisible(environnement.error(), "Google n'est pas configuré, et le client de " +
                                                                std::string(FICHIER_CLIENT_GOOGLE) +
                                                                " n'est pas pris à sa place"));
  } else if (auto client = config::choisir_client_google(*environnement,
                                                         config::lire_client_google(donnees / FICHIER_CLIENT_GOOGLE))) {
    p.client_id = std::move(client->id);
    p.client_secret = std::move(client->secret);
  }
  p.coffre = std::move(coffre);
  p.ouvreur = std::move(ouvreur);
  auto etat = creer_etat_google(std::move(p));
  // ParametresGoogle has no lot size, so it is set on the finished state; one built by
  // creer_etat_google alone keeps LOT_CHANGEMENTS.
  etat->lot_reception = synchro::lot_changements_configure();
  return etat;
}

bool google_connecte(const EtatGoogle& etat) {
  return etat.coffre && etat.coffre->lire_coffre(ENTREE_RENOUVELLEMENT_GOOGLE).has_value();
}

namespace {

template <class T>
json::JsonOrdonne ou_null(const std::optional<T>& v) {
  return v ? json::JsonOrdonne(*v) : json::JsonOrdonne(nullptr);
}

}  // namespace

bool enregistrer_google_json(const EtatGoogle& etat, const DonneesGoogle& d) {
  // Having nowhere to save counts as success, so callers report no error for it.
  if (!etat.chemin) return true;
  json::JsonOrdonne j = json::JsonOrdonne::object();
  j["email"] = ou_null(d.email);
  j["sub"] = ou_null(d.sub);
  j["derniere_synchro"] = ou_null(d.derniere_synchro);
  j["accueil_vu"] = d.accueil_vu;
  j["rappel_vu"] = d.rappel_vu;
  auto r = ecrire_fichier_atomique(*etat.chemin, j.dump(2));
  if (!r) journal::erreur("zarn_serveur::google", "google.json non écrit", {{"erreur", affichage_erreur(r.error())}});
  return r.has_value();
}

// Takes the lock itself, and std::mutex is not recursive: code already holding `verrou` must set
// `donnees.erreur` directly.
void noter_erreur_google(EtatGoogle& etat, std::optional<std::string_view> code) {
  std::lock_guard l(etat.verrou);
  if (code)
    etat.donnees.erreur = std::string(*code);
  else
    etat.donnees.erreur.reset();
}

void reveiller_google(EtatGoogle& etat) {
  if (google_connecte(etat)) etat.reveil.signaler();
}

ResultatGoogle<ClientDrive> client_drive(const EtatGoogle& etat, service::DelaisService delais) {
  // The first failed check gives the code: with the addresses refused and no client either, the
  // answer is "adresse_refusee".
  if (!etat.adresses) return tl::unexpected(std::string(ADRESSE_REFUSEE_GOOGLE));
  if (!etat.client_id) return tl::unexpected(std::string("google_non_configure"));
  auto renouvellement = etat.coffre ? etat.coffre->lire_coffre(ENTREE_RENOUVELLEMENT_GOOGLE) : std::nullopt;
  if (!renouvellement) return tl::unexpected(std::string("pas_connecte"));
  auto client =
      nouveau_client_drive(*etat.adresses, *etat.client_id, etat.client_secret, std::move(*renouvellement), delais);
  // The client keeps a pointer into the state, so it must not outlive it.
  client.abandon = &etat.arret;
  return client;
}

std::string code_erreur_google(EtatGoogle& etat, const Erreur& erreur) {
  // Only a refusal of the grant itself, seen at the token endpoint's reply, signs the author out.
  if (erreur.genre == Erreur::Genre::Synchro && erreur.cause == CauseSynchro::SessionRefusee && etat.coffre)
    etat.coffre->effacer_coffre(ENTREE_RENOUVELLEMENT_GOOGLE);
  return std::string(synchro::code_echec_synchro(erreur));
}

void champs_json(EcrivainJson& e, const AppareilVu& a) {
  e("genre", a.genre);
  e("vu_ms", a.vu_ms);
  e("celui_ci", a.celui_ci);
}

void champs_json(EcrivainJson& e, const StatutGoogle& s) {
  e("configure", s.configure);
  e("connecte", s.connecte);
  e("email", s.email);
  e("connexion_en_attente", s.connexion_en_attente);
  e("lien_connexion", s.lien_connexion);
  e("statut", s.statut);
  e("derniere_synchro", s.derniere_synchro);
  e("conflits", s.conflits);
  e("appareils", s.appareils);
  e("espace_octets", s.espace_octets);
  e("erreur", s.erreur);
  e("accueil", s.accueil);
  e("rappel", s.rappel);
  e("images_a_remplacer", s.images_a_remplacer);
  e("adresse_refusee", s.adresse_refusee);
}

// The vault is read before the lock, so a slow vault holds up nobody waiting for the record. The
// reads are therefore not one instant: a run may end between them.
StatutGoogle statut_google(EtatGoogle& etat) {
  StatutGoogle s;
  s.connecte = google_connecte(etat);
  const bool en_cours = etat.en_cours.load();
  s.configure = etat.client_id.has_value();
  std::lock_guard l(etat.verrou);
  const auto& d = etat.donnees;
  // First match wins: with `erreur` at "hors_ligne" and 2 conflicts, the status is "hors_ligne"
  // and the 2 still shows in `conflits`. Other error codes leave `statut` alone and appear only in
  // `erreur`.
  if (!s.connecte)
    s.statut = "deconnecte";
  else if (en_cours)
    s.statut = "en_cours";
  else if (d.erreur == "hors_ligne")
    s.statut = "hors_ligne";
  else if (d.conflits > 0)
    s.statut = "conflit";
  else if (d.en_attente)
    s.statut = "en_attente";
  else
    s.statut = "a_jour";
  // Signed out, these keep their defaults even if the record still holds values from the last
  // account.
  if (s.connecte) {
    s.email = d.email;
    s.derniere_synchro = d.derniere_synchro;
    s.conflits = d.conflits;
    s.appareils = d.appareils;
    s.espace_octets = d.espace_octets;
  }
  s.connexion_en_attente = d.connexion.has_value();
  s.lien_connexion = d.lien_connexion;
  s.erreur = d.erreur;
  // No invitation to a sign-in that would be refused.
  const bool invitable = !s.connecte && s.configure && etat.adresses;
  // The two never show together: the welcome needs `accueil_vu` false, the reminder needs it true.
  s.accueil = invitable && !d.accueil_vu;
  s.rappel = invitable && d.accueil_vu && !d.rappel_vu;
  if (!etat.adresses) s.adresse_refusee = etat.adresses.error().variables;
  return s;
}

}  // namespace zarn::google
