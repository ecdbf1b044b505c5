/*
 * Builds the shared music state once at start, then reads it, reports on it and signs the account
 * out. After creer_etat_spotify returns, the functions here take the state as const and change
 * only its mutable members, each under its own mutex. statut_spotify takes verrou_identifiant
 * while it holds verrou_attente, so code needing both must keep that order. annuler_attente and
 * noter_erreur_spotify lock verrou_attente themselves, and a std::mutex is not recursive, so
 * neither may be called with it held.
 */
#include "serveur/musique/etat.hpp"

#include "noyau/environnement.hpp"
#include "noyau/journal.hpp"
#include "noyau/service_autorise.hpp"
#include "serveur/config/adresses_services.hpp"
#include "serveur/config/fichiers.hpp"
#include "serveur/musique/jetons.hpp"
#include "types/texte.hpp"

namespace zarn::musique {

std::shared_ptr<const http_client::ClientHttp> client_spotify(std::chrono::milliseconds delai, AbandonPartage arret) {
  // Player states and one page of 50 playlists are a few kilobytes.
  auto options =
      service::agent_service({.delai = delai, .taille_max = 4u * 1024u * 1024u, .corps_des_refus = false}).options();
  // The options are taken from the common service client, the stop signal is added, and a second
  // client is built from the result.
  options.arret = std::move(arret);
  return std::make_shared<const http_client::ClientHttp>(options);
}

EtatSpotifyPartage creer_etat_spotify(const std::filesystem::path& donnees, CoffrePartage coffre,
                                      OuvreurPartage ouvreur, std::uint16_t port, std::chrono::milliseconds delai,
                                      AbandonPartage arret) {
  auto etat = std::make_shared<EtatSpotify>();
  if (auto a = config::adresses_service({"ZARN_SPOTIFY_COMPTES_ADRESSE", "ZARN_SPOTIFY_API_ADRESSE"},
                                        "Spotify reste coupé, pour que ses jetons ne partent pas à son adresse "
                                        "publique")) {
    etat->base_comptes = (*a)[0].value_or(std::string(BASE_COMPTES));
    etat->base_api = (*a)[1].value_or(std::string(ORIGINE_API)) + std::string(VERSION_API);
  } else {
    // One refused variable puts the same error in both bases, so a valid address for one is not
    // used alone.
    etat->base_comptes = tl::unexpected(a.error());
    etat->base_api = tl::unexpected(a.error());
  }
  const auto lue = lire_variable_stricte("ZARN_SPOTIFY_CLIENT_ID");
  const auto fichier = donnees / FICHIER_IDENTIFIANT;
  if (!lue) {
    // Set all the same: the file's identifier is not taken in its place.
    journal::avert("zarn_serveur::musique",
                   message_illisible(lue.error(), "Spotify reste sans identifiant, et celui de " +
                                                      std::string(FICHIER_IDENTIFIANT) + " n'est pas pris à sa place"));
  } else {
    const auto& variable = *lue;
    // A blank variable counts as unset: the file path is kept and the id stays changeable. When
    // the variable holds an id, the path stays absent, which statut_spotify reads as a fixed id.
    if (!variable || rogner(*variable).empty()) etat->fichier_identifiant = fichier;
    etat->identifiant_client = config::choisir_client_spotify(variable, fichier).value_or("");
  }
  etat->coffre = std::move(coffre);
  etat->ouvreur = std::move(ouvreur);
  etat->client_http = client_spotify(delai, std::move(arret));
  etat->port = port;
  return etat;
}

std::uint64_t maintenant_unix(const EtatSpotify& etat) {
  if (etat.secondes_unix) return etat.secondes_unix();
  const auto s =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  // A clock set before 1970 gives a negative count; cast directly, -1 would become
  // 18446744073709551615.
  return s < 0 ? 0 : static_cast<std::uint64_t>(s);
}

std::string lire_identifiant_client(const EtatSpotify& etat) {
  std::lock_guard<std::mutex> g(etat.verrou_identifiant);
  return etat.identifiant_client;
}

namespace {
// The caller holds verrou_attente.
void effacer_attente(AttenteSpotify& a) {
  a.verificateur.reset();
  a.etat_attendu.reset();
  a.lien.reset();
  a.debut.reset();
}
}  // namespace

void annuler_attente(const EtatSpotify& etat) {
  std::lock_guard<std::mutex> g(etat.verrou_attente);
  effacer_attente(etat.attente);
}

void noter_erreur_spotify(const EtatSpotify& etat, std::optional<std::string_view> code) {
  std::lock_guard<std::mutex> g(etat.verrou_attente);
  if (code)
    etat.attente.erreur = std::string(*code);
  else
    etat.attente.erreur.reset();
}

std::string adresse_retour(const EtatSpotify& etat) {
  return "http://127.0.0.1:" + std::to_string(etat.port) + "/api/musique/spotify/retour";
}

void champs_json(EcrivainJson& e, const StatutSpotify& s) {
  e("disponible", s.disponible);
  e("connecte", s.connecte);
  e("connexion_en_attente", s.connexion_en_attente);
  e("lien_connexion", s.lien_connexion);
  e("erreur", s.erreur);
  e("adresse_retour", s.adresse_retour);
  e("identifiant_fixe", s.identifiant_fixe);
  e("adresse_refusee", s.adresse_refusee);
}

StatutSpotify statut_spotify(const EtatSpotify& etat) {
  StatutSpotify s;
  // The vault is read before verrou_attente is taken, so a slow vault does not hold up the
  // sign-in. Connected means only that a well-formed entry exists; its expiry is not looked at.
  s.connecte = lire_jetons_spotify(etat).has_value();
  std::lock_guard<std::mutex> g(etat.verrou_attente);
  auto& a = etat.attente;
  // Exactly 600 s still counts as pending.
  if (a.debut && etat.horloge() - *a.debut > DUREE_ATTENTE) effacer_attente(a);
  // Off with a refused address, whatever the client id.
  s.disponible = !lire_identifiant_client(etat).empty() && etat.base_comptes && etat.base_api;
  if (!etat.base_comptes) s.adresse_refusee = etat.base_comptes.error().variables;
  s.adresse_retour = adresse_retour(etat);
  // Both conditions count: after an unreadable variable the path is absent too, but the id is
  // empty, so it is not reported as fixed.
  s.identifiant_fixe = !etat.fichier_identifiant && !lire_identifiant_client(etat).empty();
  s.connexion_en_attente = a.verificateur.has_value();
  s.lien_connexion = a.lien;
  s.erreur = a.erreur;
  return s;
}

void lever_pause_renouvellement(const EtatSpotify& etat) {
  std::lock_guard<std::mutex> g(etat.verrou_renouvellement);
  etat.pause_renouvellement.reset();
}

StatutSpotify deconnecter_spotify(const EtatSpotify& etat) {
  // Each step takes and releases its own lock, so none are nested. The final statut_spotify reads
  // the vault again, so `connecte` reflects what the vault holds rather than assuming the erase
  // worked.
  if (etat.coffre) etat.coffre->effacer_coffre(ENTREE_JETONS);
  lever_pause_renouvellement(etat);
  annuler_attente(etat);
  noter_erreur_spotify(etat, std::nullopt);
  return statut_spotify(etat);
}

}  // namespace zarn::musique
