/*
 * Turns file operations on Drive into HTTP requests and their replies into values or errors. Each
 * operation goes through requete_drive, which builds the URL and supplies the token callbacks; it
 * returns refusals as ordinary replies, so its callers check the status themselves. Listings and
 * uploads pass the reply through verifier_reponse_drive and lire_fichier, while downloads test the
 * status directly because their body is the raw content. The client passed by reference carries a
 * refreshed token from one call to the next.
 */
#include "noyau/synchro/google/drive.hpp"

#include <algorithm>
#include <iterator>

#include "noyau/journal.hpp"
#include "noyau/service_autorise.hpp"
#include "noyau/synchro/google/jeton.hpp"
#include "noyau/synchro/google/outils_drive.hpp"
#include "types/url.hpp"

namespace zarn::google {

namespace {

// Drive returns only the members named here: without nextPageToken a listing would end after its
// first page.
constexpr std::string_view CHAMPS_LISTE = "nextPageToken,files(id,name,createdTime,size,appProperties)";
// The same file members without the list around them, since an upload's reply is the file itself.
constexpr std::string_view CHAMPS_FICHIER = "id,name,createdTime,size,appProperties";
constexpr std::string_view CRLF = "\r\n";

// Drive says "slow down" with 403 (rate limits) as well as 429. A 401 left after the refresh and
// the repeat is Drive's own refusal: the grant itself was just taken by the token endpoint.
Erreur refus_drive(long statut, std::string_view raison) {
  const auto cause = statut == 403 || statut == 429 ? CauseSynchro::TropDeDemandes : CauseSynchro::Service;
  return Erreur::synchro("drive " + std::to_string(statut) + " : " + std::string(raison), cause);
}

// Expects a URL without a query: the pairs a=1 and b=2 add ?a=1&b=2, and no pairs leave it
// unchanged.
std::string avec_paires(std::string_view url, const PairesRequete& paires) {
  std::string adresse(url);
  char separateur = '?';
  for (const auto& [cle, valeur] : paires) {
    adresse += separateur;
    adresse += encoder_url(cle);
    adresse += '=';
    adresse += encoder_url(valeur);
    separateur = '&';
  }
  return adresse;
}

// The pointer leads into `objet` and lives no longer than it. Null stands for a value that is not
// an object, an absent member or one that is not a text.
const json::Json* membre_texte(const json::Json& objet, std::string_view cle) {
  if (!objet.is_object()) return nullptr;
  const auto it = objet.find(cle);
  return it != objet.end() && it->is_string() ? &*it : nullptr;
}

// The first entry of `errors` wins over `status`: a reply with reason notFound and status
// NOT_FOUND gives notFound. A null value, from a body that was not JSON, falls through to
// "inconnu".
std::string raison_drive(const json::Json& valeur) {
  if (valeur.is_object())
    if (auto e = valeur.find("error"); e != valeur.end() && e->is_object()) {
      if (auto liste = e->find("errors"); liste != e->end() && liste->is_array() && !liste->empty())
        if (const auto* raison = membre_texte(liste->front(), "reason")) return raison->get<std::string>();
      if (const auto* statut = membre_texte(*e, "status")) return statut->get<std::string>();
    }
  return "inconnu";
}

}  // namespace

std::optional<Fichier> lire_fichier(const json::Json& valeur) {
  if (!valeur.is_object()) return std::nullopt;
  Fichier f;
  const auto* id = membre_texte(valeur, "id");
  if (!id) return std::nullopt;
  f.id = id->get<std::string>();
  // Both texts follow one rule: absent or null leaves the field empty, and another type rejects
  // the file.
  for (auto [cle, champ] : {std::pair{"name", &f.name}, std::pair{"createdTime", &f.createdTime}})
    if (auto it = valeur.find(cle); it != valeur.end() && !it->is_null()) {
      if (!it->is_string()) return std::nullopt;
      *champ = it->get<std::string>();
    }
  if (auto it = valeur.find("size"); it != valeur.end() && !it->is_null()) {
    // Drive writes this 64-bit number as a JSON text, so it is kept as digits and a bare number is
    // rejected.
    if (!it->is_string()) return std::nullopt;
    f.size = it->get<std::string>();
  }
  if (auto it = valeur.find("appProperties"); it != valeur.end() && !it->is_null()) {
    if (!it->is_object()) return std::nullopt;
    for (const auto& [cle, propriete] : it->items()) {
      if (!propriete.is_string()) return std::nullopt;
      f.appProperties.emplace(cle, propriete.get<std::string>());
    }
  }
  return f;
}

Resultat<http_client::Reponse> requete_drive(ClientDrive& client, std::string_view methode, std::string_view url,
                                             const PairesRequete& paires, std::string corps,
                                             std::optional<std::string_view> type, const service::FluxReponse* flux) {
  service::RequeteService r{std::string(methode), avec_paires(url, paires), {}, {}, client.abandon, flux};
  if (!corps.empty()) {
    r.corps = std::move(corps);
    r.type = std::string(type.value_or("application/json"));
  }
  // The first callback gives the current token and refreshes it only when needed. The second
  // serves after a 401 and refreshes whatever the stored expiry says, since Drive has just refused
  // that token.
  const service::SourceJeton jeton{
      [&]() -> Resultat<std::string> {
        // At a clock of 1,000,000 ms, a token expiring at 1,029,999 is refreshed and one expiring
        // at 1,030,000 is still used.
        if (client.acces.access_token.empty() || client.acces.expire_ms < client.horloge() + MARGE_RENOUVELLEMENT_MS)
          TRY(renouveler_acces(client));
        return client.acces.access_token;
      },
      [&]() -> Resultat<std::string> {
        TRY(renouveler_acces(client));
        return client.acces.access_token;
      }};
  // A second 401 goes back to the caller, whose check reports it.
  return service::envoyer_autorise(client.agent, std::move(r), jeton);
}

Resultat<json::Json> verifier_reponse_drive(const http_client::Reponse& reponse) {
  auto lu = json::lire(reponse.corps);
  // An unreadable body is not an error by itself: a 2xx stays a success with a null value, and a
  // refusal keeps its status with the reason "inconnu".
  json::Json valeur = lu ? std::move(*lu) : json::Json(nullptr);
  if (reponse.statut >= 200 && reponse.statut <= 299) return valeur;
  return Echec(refus_drive(reponse.statut, raison_drive(valeur)));
}

Resultat<PageFichiers> lister_page(ClientDrive& client, std::string_view requete, bool par_date,
                                   const std::optional<std::string>& jeton_page) {
  PageFichiers page;
  // Without this pair Drive would search the user's ordinary files instead of the application data
  // folder.
  PairesRequete paires{{"spaces", "appDataFolder"},
                       {"q", std::string(requete)},
                       {"pageSize", "100"},
                       {"fields", std::string(CHAMPS_LISTE)}};
  if (par_date) paires.emplace_back("orderBy", "createdTime");
  if (jeton_page) paires.emplace_back("pageToken", *jeton_page);
  const auto valeur =
      TRY(verifier_reponse_drive(TRY(requete_drive(client, "GET", client.adresses.drive + "/files", paires))));
  if (valeur.is_object())
    if (auto liste = valeur.find("files"); liste != valeur.end() && liste->is_array())
      for (const auto& element : *liste) {
        // One bad file is left out alone: dropping its page would hide the markers beside it
        // while the reception position moves past them.
        if (auto f = lire_fichier(element))
          page.fichiers.push_back(std::move(*f));
        else
          journal::avert("zarn_noyau::drive", "fichier Drive illisible ignoré",
                         {{"id", membre_texte(element, "id") ? membre_texte(element, "id")->get<std::string>()
                                                             : std::string("?")}});
      }
  // Left empty when the reply has no token, which is what ends the loop in lister_fichiers.
  if (const auto* suivante = membre_texte(valeur, "nextPageToken")) page.suivante = suivante->get<std::string>();
  return page;
}

Resultat<std::vector<Fichier>> lister_fichiers(ClientDrive& client, std::string_view requete, bool par_date) {
  std::vector<Fichier> fichiers;
  std::optional<std::string> jeton_page;
  // The first request goes without a page token, hence the test at the end. A failure on a later
  // page drops the files already gathered, so a caller never takes a partial list for the whole.
  do {
    auto page = TRY(lister_page(client, requete, par_date, jeton_page));
    std::ranges::move(page.fichiers, std::back_inserter(fichiers));
    jeton_page = std::move(page.suivante);
  } while (jeton_page);
  return fichiers;
}

// With the boundary F the body reads --F, the JSON part, --F, the content, --F--. The empty line
// after each Content-Type ends that part's headers, and the CRLF before a delimiter belongs to the
// delimiter, so the content is stored byte for byte.
std::string corps_multipart(std::string_view frontiere, std::string_view metadonnees, std::string_view contenu) {
  std::string corps;
  // The 512 bytes beyond the content leave room for the delimiters, headers and metadata; longer
  // metadata only costs a reallocation.
  corps.reserve(contenu.size() + 512);
  for (std::string_view morceau :
       {std::string_view("--"), frontiere, CRLF, std::string_view("Content-Type: application/json; charset=UTF-8"),
        CRLF, CRLF, metadonnees, CRLF, std::string_view("--"), frontiere, CRLF,
        std::string_view("Content-Type: application/octet-stream"), CRLF, CRLF, contenu, CRLF, std::string_view("--"),
        frontiere, std::string_view("--")})
    corps += morceau;
  return corps;
}

Resultat<Fichier> envoyer_fichier(ClientDrive& client, const std::optional<std::string>& id, std::string_view nom,
                                  const json::Json& proprietes, std::string_view contenu) {
  json::JsonOrdonne meta;
  meta["name"] = nom;
  meta["appProperties"] = proprietes;
  // The parent is given at creation only: Drive does not accept `parents` in the body of an
  // update.
  if (!id) meta["parents"] = json::JsonOrdonne::array({"appDataFolder"});
  // Drawn again for each upload, because corps_multipart does not look for the boundary inside the
  // content, where its presence would cut the part short.
  const std::string frontiere = "zarn" + TRY(texte_aleatoire(12));
  std::string corps = corps_multipart(frontiere, json::ecrire(meta), contenu);
  const std::string type = "multipart/related; boundary=" + frontiere;
  const PairesRequete paires{{"uploadType", "multipart"}, {"fields", std::string(CHAMPS_FICHIER)}};
  // The body moves into the request: the content is copied once, into the body.
  const std::string url = id ? client.adresses.envoi + "/files/" + encoder_url(*id) : client.adresses.envoi + "/files";
  auto reponse = TRY(requete_drive(client, id ? "PATCH" : "POST", url, paires, std::move(corps), type));
  const auto valeur = TRY(verifier_reponse_drive(reponse));
  auto f = lire_fichier(valeur);
  // The status was already 2xx here, so Drive may hold the file even though the caller gets an
  // error.
  if (!f) return Echec(Erreur::synchro("drive : réponse", CauseSynchro::Service));
  return std::move(*f);
}

Resultat<std::string> telecharger_fichier(ClientDrive& client, std::string_view id) {
  // alt=media asks for the content; without it Drive would answer with the file's metadata.
  auto reponse =
      TRY(requete_drive(client, "GET", client.adresses.drive + "/files/" + encoder_url(id), {{"alt", "media"}}));
  if (reponse.statut < 200 || reponse.statut > 299) return Echec(refus_drive(reponse.statut, "lecture"));
  return std::move(reponse.corps);
}

Resultat<void> telecharger_a_la_suite(ClientDrive& client, std::string_view id, std::string& destination,
                                      std::size_t max) {
  // What lies before this offset belongs to the caller, such as earlier pieces of a packet, so
  // every restart and failure cuts back to it and no further.
  const std::size_t debut = destination.size();
  long statut = 0;
  bool trop = false;
  const service::FluxReponse flux{[&](long s, std::optional<std::uint64_t>) {
                                    // Each reply of the call starts afresh (a refused token's, then the repeat's).
                                    statut = s;
                                    destination.resize(debut);
                                    return true;
                                  },
                                  [&](std::string_view morceau) {
                                    // A refusal's body is not the file's.
                                    if (statut < 200 || statut > 299) return true;
                                    // `max` bounds the whole destination, not this file alone, and
                                    // is tested before the append: with 900 bytes held and a `max`
                                    // of 1000, a piece of 100 fits and one of 101 stops the
                                    // download.
                                    if (destination.size() + morceau.size() > max) {
                                      trop = true;
                                      return false;
                                    }
                                    destination.append(morceau);
                                    return true;
                                  }};
  auto reponse = requete_drive(client, "GET", client.adresses.drive + "/files/" + encoder_url(id), {{"alt", "media"}},
                               {}, std::nullopt, &flux);
  const auto echec = [&](Erreur e) -> Resultat<void> {
    destination.resize(debut);
    return Echec(std::move(e));
  };
  // Tested before the reply, so that a download stopped for its size is reported as too large,
  // whatever requete_drive returned after the callback declined the piece.
  if (trop)
    return echec(Erreur::synchro("drive : fichier " + std::string(id) + " trop grand", CauseSynchro::PaquetIllisible));
  if (!reponse) return echec(std::move(reponse.error()));
  if (reponse->statut < 200 || reponse->statut > 299) return echec(refus_drive(reponse->statut, "lecture"));
  return {};
}

Resultat<void> supprimer_fichier(ClientDrive& client, std::string_view id) {
  const auto reponse = TRY(requete_drive(client, "DELETE", client.adresses.drive + "/files/" + encoder_url(id), {}));
  // Accepting 404 lets a deletion be repeated: if the first reply was lost, the second attempt
  // still succeeds.
  if ((reponse.statut >= 200 && reponse.statut <= 299) || reponse.statut == 404) return {};
  return Echec(refus_drive(reponse.statut, "suppression"));
}

}  // namespace zarn::google
