#include "serveur/bible/savoir_faire.hpp"

#include "serveur/communs/skills.hpp"

namespace zarn {

void to_json(json::JsonOrdonne& j, const SavoirFaire& s) {
  j = json::JsonOrdonne::object();
  j["nom"] = s.nom;
  j["description"] = s.description;
  j["quand"] = s.quand;
  j["contenu"] = s.contenu;
}

std::vector<SavoirFaire> lister_savoir_faire() {
  std::vector<SavoirFaire> liste;
  for (const Skill& s : table_skills())
    liste.push_back({std::string(s.nom), std::string(description_skill(s.document)), std::string(s.resume),
                     std::string(s.document)});
  return liste;
}

}  // namespace zarn
