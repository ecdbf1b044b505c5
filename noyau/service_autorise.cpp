/*
 * Turns a service request into one for the HTTP client, sends it, and maps a failed transfer to a
 * synchronisation error. Both senders build the request with requete_http, which empties what it
 * is given, and pass it to envoyer_http. The authorised one puts the token in the last header and
 * relies on that place to swap it after a 401.
 */
#include "noyau/service_autorise.hpp"

namespace zarn::service {

namespace {

http_client::Requete requete_http(RequeteService&& r) {
  http_client::Requete h;
  h.methode = std::move(r.methode);
  h.adresse = std::move(r.adresse);
  // A source counts as a body even when `corps` is empty, so the content-type still goes with it.
  // With neither, no such header is added.
  if (!r.corps.empty() || r.source.lire) {
    h.corps = std::move(r.corps);
    h.source = std::move(r.source);
    h.entetes.emplace_back("content-type", std::move(r.type));
  }
  h.abandon = r.abandon;
  if (r.flux) {
    h.entetes_recus = r.flux->entetes;
    h.morceau = r.flux->morceau;
  }
  return h;
}

// The request is taken by const reference and left whole, which lets envoyer_autorise send the
// same one twice.
Resultat<http_client::Reponse> envoyer_http(const http_client::ClientHttp& agent, const http_client::Requete& h) {
  auto reponse = agent.envoyer(h);
  if (!reponse) return Echec(erreur_transport(reponse.error()));
  return std::move(*reponse);
}

}  // namespace

std::string base_service(std::string_view adresse) {
  while (adresse.ends_with('/')) adresse.remove_suffix(1);
  return std::string(adresse);
}

http_client::ClientHttp agent_service(const OptionsService& options) {
  http_client::OptionsClient o;
  o.delai = options.delai;
  o.delai_inactivite = options.delai_inactivite;
  o.delai_connexion = options.delai_inactivite;
  o.taille_max = options.taille_max;
  o.corps_des_refus = options.corps_des_refus;
  o.suivre_redirections = false;
  return http_client::ClientHttp(o);
}

Erreur erreur_transport(const http_client::EchecHttp& echec) {
  // Tested before the kind: an elapsed bound means a slow link whatever `genre` says.
  if (echec.duree_depassee) return Erreur::synchro("lien trop lent : " + echec.texte, CauseSynchro::LienTropLent);
  const auto cause =
      echec.genre == http_client::EchecHttp::Genre::TropLong ? CauseSynchro::Service : CauseSynchro::HorsLigne;
  return Erreur::synchro("hors ligne : " + echec.texte, cause);
}

std::optional<Erreur> arret_service(const http_client::ClientHttp& agent, const Abandon* abandon) {
  // Either stop may be null; a null one never blocks a call.
  const auto& arret = agent.options().arret;
  if ((abandon && abandon->demande()) || (arret && arret->demande()))
    return erreur_transport(http_client::echec_abandonne());
  return std::nullopt;
}

Resultat<http_client::Reponse> envoyer(const http_client::ClientHttp& agent, RequeteService requete) {
  return envoyer_http(agent, requete_http(std::move(requete)));
}

Resultat<http_client::Reponse> envoyer_autorise(const http_client::ClientHttp& agent, RequeteService requete,
                                                const SourceJeton& jeton) {
  auto h = requete_http(std::move(requete));
  h.entetes.emplace_back("authorization", "Bearer " + TRY(jeton.actuel()));
  auto reponse = TRY(envoyer_http(agent, h));
  if (reponse.statut != 401) return reponse;
  // back() is still the authorization header, since nothing is appended after it; a content-type,
  // if present, sits before.
  h.entetes.back().second = "Bearer " + TRY(jeton.renouveler());
  return envoyer_http(agent, h);
}

}  // namespace zarn::service
