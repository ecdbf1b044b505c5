#include "serveur/config/adresses_services.hpp"

#include "noyau/environnement.hpp"
#include "noyau/journal.hpp"
#include "types/url.hpp"

namespace zarn::config {

std::optional<std::string> adresse_service(const char* variable) {
  auto v = lire_variable(variable);
  if (!v) return std::nullopt;
  std::string a(rogner(*v));
  while (!a.empty() && a.back() == '/') a.pop_back();
  if (a.empty()) return std::nullopt;
  if (!adresse_nuage_valide(a)) {
    journal::avert("zarn_serveur", "adresse de service ignorée (https:// ou http:// local seulement)",
                   {{"variable", variable}});
    return std::nullopt;
  }
  return a;
}

std::string adresse_service_ou(const char* variable, std::string defaut) {
  auto a = adresse_service(variable);
  return a ? *a : std::move(defaut);
}

}  // namespace zarn::config
