/*
 * Reads a catalogue command sent as JSON and runs it as a batch of one action, answering with the
 * thread that now holds its exchange.
 */
#include "serveur/agent/commande.hpp"

#include "noyau/base/lectures.hpp"
#include "serveur/agent/actions.hpp"
#include "serveur/agent/echange.hpp"
#include "types/json_champs.hpp"

namespace zarn::agent {

tl::expected<Lancer, std::string> lancer_depuis_json(const json::Json& corps) {
  json::Champs champs(corps);
  Lancer l;
  l.commande = champs.texte("commande");
  // Missing params keep the empty object Lancer starts with. An array or a string is refused here
  // because commande_directe writes a key into the value.
  if (const json::Json* params = champs.brut("params")) {
    if (params->is_object())
      l.params = *params;
    else
      champs.refuser("« params » doit être un objet");
  }
  l.ecran = champs.texte_ou("ecran");
  l.confirme = champs.booleen_ou("confirme", false);
  return champs.fin(std::move(l));
}

Resultat<VueFil> commande_directe(Connexion& c, std::int64_t manga_id, const Lancer& lancer,
                                  const OutilsAgent* outils) {
  const CommandeAgent* commande = commande_du_catalogue(lancer.commande);
  if (!commande) return Echec(Erreur::refuse("Commande inconnue : " + lancer.commande + "."));
  // An unknown manga is a missing page, not the failure of the row's foreign key.
  TRY(lire_manga(c, manga_id));
  json::Json action = lancer.params;
  // Written after the copy, so an `outil` key sent inside the params is replaced by the name that
  // was looked up.
  action["outil"] = commande->nom;
  ContexteActions contexte;
  contexte.ecran = lancer.ecran;
  contexte.confirme = lancer.confirme;
  contexte.outils = outils;
  contexte.de_l_auteur = true;
  // The rank is 0 because this exchange has not written any row yet.
  const LotActions lot = TRY(executer_actions(c, manga_id, {action}, EndroitAction{}, 0, contexte));
  return garder_echange_agent(c, manga_id, "⌘ " + commande->libelle_fr, "", "", std::nullopt, lot, {});
}

}  // namespace zarn::agent
