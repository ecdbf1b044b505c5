#include "serveur/sante.hpp"

#include "serveur/http/requete.hpp"

namespace zarn {

ReponseHttp sante(const EtatServeur& etat) {
  // A sorted map: the keys come out in name order.
  json::Json corps = json::Json::object();
  corps["agent_disponible"] = etat.agent && etat.agent->disponible();
  // No cloud-transcription engine exists yet.
  corps["dictee_disponible"] = false;
  corps["ok"] = true;
  return http::repondre_json(corps);
}

}  // namespace zarn
