#pragma once
// The Drive calls of the program, all in the application data folder: list files by a query,
// create or update a file by a multipart upload, download, delete. Every call goes through one
// authorised request that keeps the access token fresh and answers one expired-token reply with a
// refresh and a single repeat. Failures are Erreur::Synchro: "hors ligne : <why>",
// "drive <status> : <reason, or inconnu>", "drive : réponse", "drive <status> : lecture",
// "drive <status> : suppression", or the token client's texts. Blocking.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "noyau/erreur.hpp"
#include "noyau/http_client.hpp"
#include "noyau/service_autorise.hpp"
#include "noyau/synchro/google/client_drive.hpp"
#include "types/json.hpp"

namespace zarn::google {

// One Drive file as listed.
struct Fichier {
  std::string id;
  std::string name;
  std::string createdTime;
  std::optional<std::string> size;  // decimal digits
  std::map<std::string, std::string> appProperties;
  bool operator==(const Fichier&) const = default;
};

// Nothing without a text `id`, or with a member of the wrong type (an application property that
// is not a text included); absent members take their defaults, others are ignored.
std::optional<Fichier> lire_fichier(const json::Json& valeur);

// The access token is refreshed first when it is empty or has under 30 s left.
inline constexpr std::int64_t MARGE_RENOUVELLEMENT_MS = 30'000;

using PairesRequete = std::vector<std::pair<std::string, std::string>>;

// The method on the URL with the pairs appended (encoder_url). A `corps` that is not empty goes
// with `type` (application/json when none). Every status comes back; a 401 on the first attempt
// refreshes and repeats the same request once.
// With `flux`, the body goes through it as it arrives (service::FluxReponse).
Resultat<http_client::Reponse> requete_drive(ClientDrive& client, std::string_view methode, std::string_view url,
                                             const PairesRequete& paires, std::string corps = {},
                                             std::optional<std::string_view> type = std::nullopt,
                                             const service::FluxReponse* flux = nullptr);

// The reply's JSON (null when empty or not JSON) when 2xx, else "drive <status> : <reason>".
Resultat<json::Json> verifier_reponse_drive(const http_client::Reponse& reponse);

// One page of a listing, 100 files at most; `par_date`: oldest createdTime first. A listed file
// that does not read is left out (and logged) alone, never its page. `suivante`: the next page's
// token, none after the last page.
struct PageFichiers {
  std::vector<Fichier> fichiers;
  std::optional<std::string> suivante;
};
Resultat<PageFichiers> lister_page(ClientDrive& client, std::string_view requete, bool par_date,
                                   const std::optional<std::string>& jeton_page);
// Every page of the listing.
Resultat<std::vector<Fichier>> lister_fichiers(ClientDrive& client, std::string_view requete, bool par_date);

// Creates a file in the application data folder (no `id`) or updates that file's name,
// properties (an object of texts) and content.
Resultat<Fichier> envoyer_fichier(ClientDrive& client, const std::optional<std::string>& id, std::string_view nom,
                                  const json::Json& proprietes, std::string_view contenu);

// The file's content, at most TELECHARGEMENT_MAX bytes.
Resultat<std::string> telecharger_fichier(ClientDrive& client, std::string_view id);
// The file's content appended to `destination` as it arrives, never held twice (a packet's
// pieces, one after the other); `destination` may hold `max` bytes at most in the end, else
// PaquetIllisible. A failure leaves `destination` as it was.
Resultat<void> telecharger_a_la_suite(ClientDrive& client, std::string_view id, std::string& destination,
                                      std::size_t max);

// A file already gone (404) counts as deleted.
Resultat<void> supprimer_fichier(ClientDrive& client, std::string_view id);

// The multipart/related body of an upload, laid out exactly as Drive reads it.
std::string corps_multipart(std::string_view frontiere, std::string_view metadonnees, std::string_view contenu);

}  // namespace zarn::google
