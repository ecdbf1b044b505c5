/*
 * Builds OAuth refusals and splits a form-encoded token request into name and value pairs for
 * valeur_parametre to search.
 */
#include "kit_test/codes_pkce.hpp"

#include "types/json.hpp"

namespace zarn::test {

ReponseScriptee refus_oauth(std::string_view erreur, std::uint16_t statut) {
  return ReponseScriptee::json(json::ecrire(json::Json{{"error", erreur}}), statut);
}

std::optional<ParametresRequete> formulaire_oauth(const RequeteRecue& r) {
  const std::string* type = r.entete("content-type");
  // The type must match exactly: "application/x-www-form-urlencoded; charset=utf-8" gives nothing
  // too.
  if (!type || *type != "application/x-www-form-urlencoded") return std::nullopt;
  return lire_requete(r.corps);
}

std::string valeur_parametre(const ParametresRequete& parametres, std::string_view nom) {
  for (const auto& [n, v] : parametres)
    if (n == nom) return v;
  return {};
}

}  // namespace zarn::test
