#include "serveur/config/adresses_services.hpp"

#include "noyau/environnement.hpp"
#include "noyau/journal.hpp"
#include "serveur/http/gardes.hpp"
#include "types/casse.hpp"
#include "types/url.hpp"
#include "types/utf8.hpp"

namespace zarn::config {

tl::expected<std::optional<std::string>, std::string> lire_adresse_service(const char* variable) {
  auto v = lire_variable(variable);
  if (!v) return std::nullopt;
  std::string a(rogner(*v));
  while (!a.empty() && a.back() == '/') a.pop_back();
  if (a.empty()) return std::nullopt;
  if (!adresse_nuage_valide(a)) return tl::unexpected(std::string("https:// ou http:// local seulement"));
  return a;
}

std::optional<std::string> adresse_service(const char* variable) {
  auto a = lire_adresse_service(variable);
  if (!a) {
    journal::avert("zarn_serveur", "adresse de service ignorée (" + a.error() + ")", {{"variable", variable}});
    return std::nullopt;
  }
  return *a;
}

std::string adresse_service_ou(const char* variable, std::string defaut) {
  auto a = adresse_service(variable);
  return a ? *a : std::move(defaut);
}

google::AdressesGoogle adresses_google() {
  return google::adresses_google(adresse_service("ZARN_GOOGLE_COMPTES_ADRESSE"),
                                 adresse_service("ZARN_GOOGLE_JETON_ADRESSE"),
                                 adresse_service("ZARN_GOOGLE_API_ADRESSE"));
}

bool adresse_maj_acceptee(std::string_view a) {
  if (utf8::premier_octet_invalide(a) != std::string_view::npos) return false;
  for (std::size_t i = 0; i < a.size();) {
    const char32_t c = utf8::suivant(a, i);
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || blanc_unicode(c)) return false;
  }
  constexpr std::string_view HTTPS = "https://", HTTP = "http://";
  if (a.starts_with(HTTPS)) return a.size() > HTTPS.size();
  if (!a.starts_with(HTTP)) return false;
  const auto reste = a.substr(HTTP.size());
  return http::est_hote_local(reste.substr(0, reste.find_first_of("/?#")));
}

std::optional<std::string> adresse_maj(std::optional<std::string_view> texte) {
  if (!texte) return std::nullopt;
  const auto a = retirer_blancs_unicode(*texte);
  if (a.empty()) return std::nullopt;
  if (!adresse_maj_acceptee(a)) {
    journal::avert("zarn_serveur::mise_a_jour", "adresse de mise à jour refusée (https:// seulement)");
    return std::nullopt;
  }
  return std::string(a);
}

}  // namespace zarn::config
