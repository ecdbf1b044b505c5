#include "serveur/musique/appel.hpp"

#include <algorithm>

#include "noyau/journal.hpp"
#include "noyau/service_autorise.hpp"
#include "serveur/musique/jetons.hpp"

namespace zarn::musique {

namespace {

bool a_renouveler(const EtatSpotify& etat, const Jetons& j) {
  // A stored access token that could not go into a header is as good as expired.
  return j.expire <= maintenant_unix(etat) + MARGE_RENOUVELLEMENT || !jeton_transmissible(j.acces);
}

// `vus`: the tokens the caller found stale or refused. One refresh at a time: the one that waited
// takes what the other stored instead of spending a refresh token that may have been rotated.
tl::expected<Jetons, std::string_view> renouveler(const EtatSpotify& etat, const Jetons& vus) {
  std::lock_guard<std::mutex> g(etat.verrou_renouvellement);
  auto actuels = lire_jetons_spotify(etat);
  if (!actuels) return tl::unexpected(std::string_view("pas_connecte"));
  if (actuels->acces != vus.acces && !a_renouveler(etat, *actuels)) return *actuels;
  auto& pause = etat.pause_renouvellement;
  const auto maintenant = etat.horloge();
  if (pause && maintenant < pause->reprise) return tl::unexpected(pause->code);
  const std::string client = lire_identifiant_client(etat);
  const std::string formulaire =
      corps_formulaire({{"grant_type", "refresh_token"}, {"refresh_token", actuels->renouveau}, {"client_id", client}});
  auto nouveaux = demander_jetons(etat, formulaire, actuels->renouveau);
  // Nothing was asked: the grant is as good as before.
  if (!nouveaux && nouveaux.error() == EchecJetons::AdresseRefusee)
    return tl::unexpected(std::string_view("adresse_refusee"));
  if (!nouveaux) {
    // Unreached, or busy for now (5xx, 429): the grant may still be good, so the tokens stay.
    // Any other answer refuses it: the author is signed out and told so.
    const bool indisponible = nouveaux.error() == EchecJetons::HorsLigne;
    const std::string_view code = indisponible ? "hors_ligne" : "connexion_perdue";
    const auto duree = pause ? std::min(pause->duree * 2, PAUSE_RENOUVELLEMENT_MAX) : PAUSE_RENOUVELLEMENT_MIN;
    pause = PauseRenouvellement{maintenant + duree, duree, code};
    if (indisponible) return tl::unexpected(code);
    if (etat.coffre) etat.coffre->effacer_coffre(ENTREE_JETONS);
    journal::info(CIBLE_MUSIQUE, "renouvellement refusé : le compte de musique est déconnecté");
    return tl::unexpected(code);
  }
  pause.reset();
  journal::trace(CIBLE_MUSIQUE, "jetons renouvelés", {{"expire", std::to_string(nouveaux->expire)}});
  // A refused write loses nothing now: the call goes on with the new access token.
  (void)ecrire_jetons_spotify(etat, *nouveaux);
  return *nouveaux;
}

// The Web API refused the access token a refresh has just given: the grant no longer serves, and
// refreshing on every call would change nothing. The author is signed out, as after a refused
// refresh, so that no call asks for tokens again and the status says what the calls answer.
// Tokens another call stored meanwhile (a new sign-in) stay.
std::string_view deconnecter_apres_refus(const EtatSpotify& etat, const std::string& acces) {
  std::lock_guard<std::mutex> g(etat.verrou_renouvellement);
  auto actuels = lire_jetons_spotify(etat);
  if (actuels && actuels->acces == acces) {
    if (etat.coffre) etat.coffre->effacer_coffre(ENTREE_JETONS);
    journal::info(CIBLE_MUSIQUE, "jetons neufs refusés par le service : le compte de musique est déconnecté");
  }
  return "connexion_perdue";
}

}  // namespace

tl::expected<ReponseSpotify, std::string_view> appel_spotify(const EtatSpotify& etat, std::string_view methode,
                                                             std::string_view chemin,
                                                             const std::optional<json::Json>& corps) {
  // The tokens go to neither host: the service is off, and they stay for when it is back.
  if (!etat.base_api || !etat.base_comptes) return tl::unexpected(std::string_view("adresse_refusee"));
  static const auto client_defaut = client_spotify();
  const http_client::ClientHttp& client = etat.client_http ? *etat.client_http : *client_defaut;
  // The code of a call that ended at the tokens, before or after the service was asked.
  std::optional<std::string_view> code;
  // The access token the forced refresh after a first 401 gave.
  std::optional<std::string> acces_force;
  auto echec = [&](std::string_view c) -> Resultat<std::string> {
    code = c;
    return Echec(Erreur::synchro(std::string(c), CauseSynchro::Service));
  };
  // Read from the vault each time: a 401 finds whatever another call stored meanwhile.
  auto jeton = [&](bool forcer) -> Resultat<std::string> {
    auto jetons = lire_jetons_spotify(etat);
    if (!jetons) return echec("pas_connecte");
    if (forcer || a_renouveler(etat, *jetons)) {
      auto nouveaux = renouveler(etat, *jetons);
      if (!nouveaux) return echec(nouveaux.error());
      jetons = std::move(*nouveaux);
    }
    if (forcer) acces_force = jetons->acces;
    return jetons->acces;
  };
  service::RequeteService requete{std::string(methode), *etat.base_api + std::string(chemin), {}, {}, nullptr};
  if (corps) {
    requete.corps = json::ecrire(*corps);
    requete.type = "application/json";
  }
  auto reponse =
      service::envoyer_autorise(client, requete, {[&] { return jeton(false); }, [&] { return jeton(true); }});
  if (!reponse) {
    if (code) return tl::unexpected(*code);
    journal::trace(CIBLE_MUSIQUE, "service de musique injoignable",
                   {{"methode", requete.methode}, {"chemin", std::string(chemin)}, {"cause", reponse.error().texte}});
    return tl::unexpected(std::string_view("hors_ligne"));
  }
  journal::trace(
      CIBLE_MUSIQUE, "appel du service de musique",
      {{"methode", requete.methode}, {"chemin", std::string(chemin)}, {"statut", std::to_string(reponse->statut)}});
  if (reponse->statut == 401 && acces_force) return tl::unexpected(deconnecter_apres_refus(etat, *acces_force));
  ReponseSpotify r;
  r.statut = reponse->statut;
  auto valeur = json::lire(reponse->corps, json::Doublons::GarderDernier);
  r.valeur = valeur ? std::move(*valeur) : json::Json(nullptr);
  return r;
}

}  // namespace zarn::musique
