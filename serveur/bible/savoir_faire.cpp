/*
 * Copies the skill table into records that own their text: `quand` takes the table's summary,
 * while `description` is drawn out of the document itself.
 */
#include "serveur/bible/savoir_faire.hpp"

#include "serveur/communs/skills.hpp"

namespace zarn {

void champs_json(EcrivainJson& e, const SavoirFaire& s) {
  e("nom", s.nom);
  e("description", s.description);
  e("quand", s.quand);
  e("contenu", s.contenu);
}

std::vector<SavoirFaire> lister_savoir_faire() {
  std::vector<SavoirFaire> liste;
  for (const Skill& s : table_skills())
    liste.push_back({std::string(s.nom), std::string(description_skill(s.document)), std::string(s.resume),
                     std::string(s.document)});
  return liste;
}

}  // namespace zarn
