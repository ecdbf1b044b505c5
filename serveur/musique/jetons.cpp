/*
 * Keeps the token triple in the vault and obtains new tokens from the accounts service.
 * texte_jetons writes the same three keys that lire_jetons_spotify requires, so the two must
 * change together. demander_jetons posts a form, such as corps_formulaire builds, and sorts the
 * answer into tokens or an EchecJetons. Storing the result is left to the caller, through
 * ecrire_jetons_spotify.
 */
#include "serveur/musique/jetons.hpp"

#include <limits>

#include "noyau/journal.hpp"
#include "noyau/service_autorise.hpp"
#include "types/url.hpp"

namespace zarn::musique {

namespace {

// Accepts 3600 but not -1 or 3600.0. The unsigned test comes first because is_number_integer is
// also true for unsigned values, and one above the int64 maximum would turn negative there.
std::optional<std::uint64_t> naturel(const json::Json& v) {
  if (v.is_number_unsigned()) return v.get<std::uint64_t>();
  if (v.is_number_integer() && v.get<std::int64_t>() >= 0) return static_cast<std::uint64_t>(v.get<std::int64_t>());
  return std::nullopt;
}

// Compares before adding, so the test itself cannot overflow. With a at the maximum minus 10 and b
// = 3600 it gives the maximum, where a plain sum would wrap to 3589.
std::uint64_t plus_sature(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

}  // namespace

std::optional<Jetons> lire_jetons_spotify(const EtatSpotify& etat) {
  if (!etat.coffre) return std::nullopt;
  auto texte = etat.coffre->lire_coffre(ENTREE_JETONS);
  if (!texte) return std::nullopt;
  auto valeur = json::lire(*texte, json::Doublons::Refuser);
  if (!valeur || !valeur->is_object()) return std::nullopt;
  auto acces = valeur->find("acces");
  auto renouveau = valeur->find("renouveau");
  auto expire = valeur->find("expire");
  if (acces == valeur->end() || renouveau == valeur->end() || expire == valeur->end()) return std::nullopt;
  if (!acces->is_string() || !renouveau->is_string()) return std::nullopt;
  auto fin = naturel(*expire);
  if (!fin) return std::nullopt;
  return Jetons{acces->get<std::string>(), renouveau->get<std::string>(), *fin};
}

std::string texte_jetons(const Jetons& jetons) {
  json::JsonOrdonne j = json::JsonOrdonne::object();
  j["acces"] = jetons.acces;
  j["renouveau"] = jetons.renouveau;
  j["expire"] = jetons.expire;
  return json::ecrire(j);
}

bool ecrire_jetons_spotify(const EtatSpotify& etat, const Jetons& jetons) {
  return etat.coffre && etat.coffre->ecrire_coffre(ENTREE_JETONS, texte_jetons(jetons));
}

std::string corps_formulaire(const std::vector<std::pair<std::string_view, std::string_view>>& paires) {
  std::string corps;
  for (const auto& [cle, valeur] : paires) {
    // A first pair leaves at least "=" in the body, so an empty body means no pair was written
    // yet. The pairs ("a", "1&2") and ("b", "3") give "a=1%262&b=3".
    if (!corps.empty()) corps += '&';
    corps.append(cle).append("=").append(encoder_url(valeur));
  }
  return corps;
}

bool jeton_transmissible(std::string_view jeton) {
  if (jeton.empty()) return false;
  for (unsigned char c : jeton)
    if (c < 0x21 || c > 0x7e) return false;
  return true;
}

std::string_view code_echec_jetons(EchecJetons e) {
  if (e == EchecJetons::HorsLigne) return "hors_ligne";
  if (e == EchecJetons::AdresseRefusee) return "adresse_refusee";
  // Refusee and Inutilisable share this code, so a caller that must tell them apart has to test
  // the enum.
  return "connexion_echouee";
}

tl::expected<Jetons, EchecJetons> demander_jetons(const EtatSpotify& etat, const std::string& formulaire,
                                                  const std::optional<std::string>& secours) {
  if (!etat.base_comptes) return tl::unexpected(EchecJetons::AdresseRefusee);
  // Built on the first call to get this far and shared afterwards. It has no stop signal, unlike
  // the client creer_etat_spotify can be given one for.
  static const auto client_defaut = client_spotify();
  const http_client::ClientHttp& client = etat.client_http ? *etat.client_http : *client_defaut;
  auto reponse = service::envoyer(
      client, {"POST", *etat.base_comptes + "/api/token", formulaire, "application/x-www-form-urlencoded"});
  if (!reponse) {
    journal::trace(CIBLE_MUSIQUE, "service de comptes injoignable", {{"cause", reponse.error().texte}});
    // A reply too large to be a token reply is a reply, just not a usable one.
    return tl::unexpected(reponse.error().cause == CauseSynchro::HorsLigne ? EchecJetons::HorsLigne
                                                                           : EchecJetons::Inutilisable);
  }
  const long statut = reponse->statut;
  // Only the status is traced: the form and the reply body can carry grants and tokens.
  journal::trace(CIBLE_MUSIQUE, "demande de jetons", {{"statut", std::to_string(statut)}});
  // The service asks to come back later: the grant itself is still good.
  if (statut == 429 || statut >= 500) return tl::unexpected(EchecJetons::HorsLigne);
  // 429 has to be sorted out above, or this test would report a passing limit as a refused grant.
  if (statut >= 400) return tl::unexpected(EchecJetons::Refusee);
  // Redirects are not followed, so a 3xx ends here as an unusable reply.
  if (statut < 200 || statut > 299) return tl::unexpected(EchecJetons::Inutilisable);

  auto valeur = json::lire(reponse->corps, json::Doublons::GarderDernier);
  if (!valeur || !valeur->is_object()) return tl::unexpected(EchecJetons::Inutilisable);
  auto acces = valeur->find("access_token");
  if (acces == valeur->end() || !acces->is_string() || !jeton_transmissible(acces->get_ref<const std::string&>()))
    return tl::unexpected(EchecJetons::Inutilisable);
  // A refresh token in the reply replaces `secours`. A first exchange that passes no `secours`
  // therefore fails when the reply brings none.
  std::optional<std::string> renouveau = secours;
  if (auto r = valeur->find("refresh_token"); r != valeur->end() && r->is_string()) renouveau = r->get<std::string>();
  if (!renouveau || renouveau->empty()) return tl::unexpected(EchecJetons::Inutilisable);
  // One hour is assumed when expires_in is missing, negative or not a whole number.
  std::uint64_t duree = 3600;
  if (auto d = valeur->find("expires_in"); d != valeur->end())
    if (auto n = naturel(*d)) duree = *n;
  // The lifetime becomes a date: 3600 received at second 1000 expires at 4600. Saturation keeps a
  // huge expires_in from wrapping into the past.
  return Jetons{acces->get<std::string>(), std::move(*renouveau), plus_sature(maintenant_unix(etat), duree)};
}

}  // namespace zarn::musique
