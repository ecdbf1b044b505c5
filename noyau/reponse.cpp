/*
 * Builds replies and looks up or sets their headers, ignoring case through a linear scan.
 */
#include "noyau/reponse.hpp"

#include <boost/algorithm/string/predicate.hpp>

namespace zarn {

const std::string* ReponseHttp::entete(std::string_view nom) const {
  for (const auto& [n, v] : entetes)
    if (boost::iequals(n, nom)) return &v;
  return nullptr;
}

ReponseHttp reponse_json_texte(std::string corps, std::uint16_t statut) {
  ReponseHttp r;
  r.statut = statut;
  r.entetes.emplace_back("content-type", "application/json");
  r.corps = std::move(corps);
  return r;
}

void ReponseHttp::poser_entete(std::string nom, std::string valeur) {
  // Overwrites the first match in place, keeping its position and the spelling of its name; only
  // an absent header is appended.
  for (auto& [n, v] : entetes)
    if (boost::iequals(n, nom)) {
      v = std::move(valeur);
      return;
    }
  entetes.emplace_back(std::move(nom), std::move(valeur));
}

}  // namespace zarn
