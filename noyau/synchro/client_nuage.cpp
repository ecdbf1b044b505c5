#include "noyau/synchro/client_nuage.hpp"

#include "types/json_champs.hpp"

namespace zarn::synchro {

namespace {

constexpr std::string_view TYPE_JSON = "application/json; charset=utf-8";

Erreur hors_ligne(const http_client::EchecHttp& e) { return Erreur::synchro("hors ligne : " + e.texte); }

Resultat<http_client::Reponse> envoyer(const ClientNuage& client, std::string methode, std::string_view chemin,
                                       const std::optional<json::Json>& corps, const std::string* jeton) {
  http_client::Requete r;
  r.methode = std::move(methode);
  r.adresse = client.adresse + std::string(chemin);
  if (corps) {
    r.corps = json::ecrire(*corps);
    r.entetes.emplace_back("content-type", TYPE_JSON);
  }
  if (jeton) r.entetes.emplace_back("authorization", "Bearer " + *jeton);
  r.abandon = client.abandon;
  auto reponse = client.agent.envoyer(r);
  if (!reponse) return Echec(hors_ligne(reponse.error()));
  return std::move(*reponse);
}

Resultat<http_client::Reponse> envoyer_autorise(const ClientNuage& client, std::string_view methode,
                                                std::string_view chemin, const std::optional<json::Json>& corps) {
  if (methode == "POST" && corps) return envoyer(client, "POST", chemin, corps, &client.jetons->acces);
  if (methode == "DELETE") return envoyer(client, "DELETE", chemin, std::nullopt, &client.jetons->acces);
  return envoyer(client, "GET", chemin, std::nullopt, &client.jetons->acces);
}

}  // namespace

ClientNuage nouveau_client_nuage(std::string_view adresse, std::optional<Jetons> jetons,
                                 std::chrono::milliseconds delai) {
  while (adresse.ends_with('/')) adresse.remove_suffix(1);
  http_client::OptionsClient options;
  options.delai = delai;
  options.taille_max = REPONSE_NUAGE_MAX;
  options.suivre_redirections = false;
  return ClientNuage{std::string(adresse), std::move(jetons), http_client::ClientHttp(options)};
}

Resultat<json::Json> envoyer_requete_nuage(ClientNuage& client, std::string_view chemin, const json::Json& valeur) {
  auto reponse = TRY(envoyer(client, "POST", chemin, std::optional<json::Json>(valeur), nullptr));
  return lire_reponse_nuage(reponse);
}

Resultat<http_client::Reponse> requete_autorisee(ClientNuage& client, std::string_view methode, std::string_view chemin,
                                                 const std::optional<json::Json>& corps) {
  if (!client.jetons) return Echec(Erreur::synchro("pas connecté"));
  auto reponse = TRY(envoyer_autorise(client, methode, chemin, corps));
  if (reponse.statut != 401) return reponse;
  const auto nouvelles = TRY(envoyer_requete_nuage(client, "/compte/renouveler",
                                                   json::Json{{"renouvellement", client.jetons->renouvellement}}));
  client.jetons = TRY(lire_jetons(nouvelles));
  // A second 401 goes back as it is: the caller reads it as a refused sign-in.
  return envoyer_autorise(client, methode, chemin, corps);
}

Resultat<json::Json> lire_reponse_nuage(const http_client::Reponse& reponse) {
  auto lu = json::lire(reponse.corps);
  json::Json valeur = lu ? std::move(*lu) : json::Json(nullptr);
  if (reponse.statut < 200 || reponse.statut > 299) {
    std::string erreur = "inconnu";
    if (valeur.is_object())
      if (auto it = valeur.find("erreur"); it != valeur.end() && it->is_string()) erreur = it->get<std::string>();
    return Echec(Erreur::synchro("serveur " + std::to_string(reponse.statut) + " : " + erreur));
  }
  return valeur;
}

Resultat<Jetons> lire_jetons(const json::Json& valeur) {
  json::Champs champs(valeur);
  Jetons j;
  j.acces = champs.texte("acces");
  j.renouvellement = champs.texte("renouvellement");
  auto lu = champs.fin(std::move(j));
  if (!lu) return Echec(Erreur::synchro(std::move(lu.error())));
  return std::move(*lu);
}

Resultat<Compte> lire_compte(ClientNuage& client) {
  auto reponse = TRY(requete_autorisee(client, "GET", "/compte"));
  const auto valeur = TRY(lire_reponse_nuage(reponse));
  json::Champs champs(valeur);
  Compte compte;
  compte.email = champs.texte("email");
  compte.octets = champs.entier<std::uint64_t>("octets");
  compte.credits = champs.entier<std::int64_t>("credits");
  auto lu = champs.fin(std::move(compte));
  if (!lu) return Echec(Erreur::synchro(std::move(lu.error())));
  return std::move(*lu);
}

}  // namespace zarn::synchro
