#include "serveur/config/adresses_services.hpp"

#include "noyau/environnement.hpp"
#include "noyau/journal.hpp"
#include "types/casse.hpp"
#include "types/url.hpp"

namespace zarn::config {

namespace {

constexpr std::string_view SANS_MISE_A_JOUR = "Zarn ne cherche de nouvelle version nulle part";

}  // namespace

tl::expected<std::optional<std::string>, std::string> verifier_adresse_service(
    const std::optional<std::string>& valeur) {
  if (!valeur) return std::nullopt;
  std::string a(rogner(*valeur));
  while (!a.empty() && a.back() == '/') a.pop_back();
  if (a.empty()) return std::nullopt;
  return adresse_de_service(a);
}

tl::expected<std::optional<std::string>, std::string> lire_adresse_service(const char* variable) {
  auto valeur = lire_variable_stricte(variable);
  if (!valeur) return tl::unexpected(std::string(RAISON_ILLISIBLE));
  return verifier_adresse_service(*valeur);
}

std::string message_adresse_refusee(std::string_view variable, std::string_view raison, std::string_view suite) {
  return std::string(variable) + " refusée (" + std::string(raison) + ") : " + std::string(suite);
}

tl::expected<std::vector<std::optional<std::string>>, AdresseRefusee> adresses_service(
    std::initializer_list<const char*> variables, std::string_view suite) {
  std::vector<std::optional<std::string>> adresses;
  AdresseRefusee refus;
  for (const char* v : variables) {
    auto a = lire_adresse_service(v);
    if (a) {
      adresses.push_back(std::move(*a));
      continue;
    }
    journal::avert("zarn_serveur", message_adresse_refusee(v, a.error(), suite));
    refus.variables += (refus.variables.empty() ? "" : ", ") + std::string(v);
  }
  if (!refus.variables.empty()) return tl::unexpected(std::move(refus));
  return adresses;
}

AdresseService adresse_service(const char* variable, std::string_view publique, std::string_view suite) {
  auto a = adresses_service({variable}, suite);
  if (!a) return tl::unexpected(std::move(a.error()));
  return a->front().value_or(std::string(publique));
}

tl::expected<google::AdressesGoogle, AdresseRefusee> adresses_google() {
  auto a = adresses_service({"ZARN_GOOGLE_COMPTES_ADRESSE", "ZARN_GOOGLE_JETON_ADRESSE", "ZARN_GOOGLE_API_ADRESSE"},
                            "Google reste coupé, pour que ses jetons et les données synchronisées ne partent pas "
                            "à son adresse publique");
  if (!a) return tl::unexpected(std::move(a.error()));
  return google::adresses_google((*a)[0], (*a)[1], (*a)[2]);
}

tl::expected<std::string, std::string> lire_adresse_maj(std::string_view a) {
  constexpr std::string_view HTTPS = "https://", HTTP = "http://";
  if (!a.starts_with(HTTPS) && !a.starts_with(HTTP)) return tl::unexpected(std::string(RAISON_SCHEMA));
  auto lue = decouper_adresse(a);
  if (!lue) return tl::unexpected(std::move(lue.error()));
  // As for every other service: a user before the host would leave the host to whoever wrote it.
  if (lue->identifiants) return tl::unexpected(std::string(RAISON_IDENTIFIANTS));
  if (a.starts_with(HTTPS)) return std::move(lue->adresse);
  const auto reste = a.substr(HTTP.size());
  if (!hote_local_de_service(reste.substr(0, reste.find_first_of("/?#"))))
    return tl::unexpected(std::string(RAISON_HTTP_DISTANT));
  return std::string(a);
}

bool adresse_maj_acceptee(std::string_view a) { return lire_adresse_maj(a).has_value(); }

tl::expected<std::optional<std::string>, AdresseRefusee> adresse_maj(const VariableLue& variable) {
  const auto refus = [](std::string_view raison) {
    journal::avert("zarn_serveur::mise_a_jour", message_adresse_refusee(VARIABLE_MAJ, raison, SANS_MISE_A_JOUR));
    return tl::unexpected(AdresseRefusee{VARIABLE_MAJ});
  };
  if (!variable) return refus(RAISON_ILLISIBLE);
  if (!*variable) return std::nullopt;
  const auto a = retirer_blancs_unicode(**variable);
  if (a.empty()) return std::nullopt;
  auto lue = lire_adresse_maj(a);
  if (!lue) return refus(lue.error());
  return std::move(*lue);
}

}  // namespace zarn::config
