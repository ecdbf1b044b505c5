#include "serveur/carte_monde/propositions.hpp"

#include "serveur/carte_monde/stockage.hpp"

namespace zarn::carte_monde {

Resultat<CarteMonde> ajouter_proposition(Connexion& c, std::int64_t manga_id, Proposition proposition) {
  // A stored map that does not read is the author's to replace, never the agent's.
  auto lue = TRY(carte_a_modifier(c, manga_id));
  if (!lue) return Echec(Erreur::refuse(std::string(REFUS_CARTE_ILLISIBLE)));
  auto carte = std::move(*lue);
  if (carte.propositions.size() >= PROPOSITIONS_MAX)
    carte.propositions.erase(
        carte.propositions.begin(),
        carte.propositions.begin() + static_cast<std::ptrdiff_t>(carte.propositions.size() - PROPOSITIONS_MAX + 1));
  carte.propositions.push_back(std::move(proposition));
  return enregistrer_carte_monde(c, manga_id, std::move(carte));
}

Resultat<CarteMonde> decider_proposition_carte(Connexion& c, std::int64_t manga_id, std::uint64_t rang,
                                               std::string_view decision) {
  // A stored map that does not read has no proposal to decide, and stays as it is.
  auto lue = TRY(carte_a_modifier(c, manga_id));
  if (!lue || rang >= lue->propositions.size()) return Echec(Erreur::introuvable());
  auto carte = std::move(*lue);
  auto proposition = std::move(carte.propositions[rang]);
  carte.propositions.erase(carte.propositions.begin() + static_cast<std::ptrdiff_t>(rang));
  if (decision == "oui") {
    if (auto* r = std::get_if<PropositionRepere>(&proposition)) carte.reperes.push_back(std::move(r->repere));
    if (auto* e = std::get_if<PropositionEtiquette>(&proposition)) carte.etiquettes.push_back(std::move(e->etiquette));
  }
  return enregistrer_carte_monde(c, manga_id, std::move(carte));
}

}  // namespace zarn::carte_monde
