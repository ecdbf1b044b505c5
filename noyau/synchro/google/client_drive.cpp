/*
 * Prepares what the Drive calls start from: a clock, the five addresses built from three bases,
 * and a client with no access token. Nothing here makes a request.
 */
#include "noyau/synchro/google/client_drive.hpp"

#include "noyau/service_autorise.hpp"

namespace zarn::google {

namespace {

constexpr std::string_view COMPTES = "https://accounts.google.com";
constexpr std::string_view JETONS = "https://oauth2.googleapis.com";
constexpr std::string_view API = "https://www.googleapis.com";

std::string base(const std::optional<std::string>& donnee, std::string_view defaut) {
  return donnee ? *donnee : std::string(defaut);
}

}  // namespace

std::int64_t horloge_systeme_ms() {
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  // A system clock set before 1970 gives 0, never a negative time.
  return ms < 0 ? 0 : ms;
}

// A base X given as `api` yields X/drive/v3 and X/upload/drive/v3, and the token base serves both
// /token and /revoke. The paths are simply appended, so a trailing '/' would be doubled.
AdressesGoogle adresses_google(const std::optional<std::string>& comptes, const std::optional<std::string>& jeton,
                               const std::optional<std::string>& api) {
  const std::string hote_jeton = base(jeton, JETONS);
  const std::string hote_api = base(api, API);
  return {base(comptes, COMPTES) + "/o/oauth2/v2/auth", hote_jeton + "/token", hote_jeton + "/revoke",
          hote_api + "/drive/v3", hote_api + "/upload/drive/v3"};
}

ClientDrive nouveau_client_drive(AdressesGoogle adresses, std::string client_id,
                                 std::optional<std::string> client_secret, std::string renouvellement,
                                 service::DelaisService delais) {
  // Members not named here keep their defaults: the system clock, DELAI_JETON and no `abandon`,
  // which an owner with a deadline sets afterwards.
  ClientDrive client{
      .adresses = std::move(adresses),
      .client_id = std::move(client_id),
      .client_secret = std::move(client_secret),
      .acces = {},
      .renouvellement = std::move(renouvellement),
      .agent = service::agent_service(
          {.delai = delais.total, .delai_inactivite = delais.inactivite, .taille_max = TELECHARGEMENT_MAX})};
  return client;
}

}  // namespace zarn::google
