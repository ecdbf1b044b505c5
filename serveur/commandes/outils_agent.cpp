/*
 * Gives the action runner its entry points to the commands and tools, and translates their results
 * into the outcomes it knows: success, question, refusal or target. The two execution methods hand
 * over to the free functions of the same name. resoudre_cible changes nothing: it finds which
 * element a removal would take, so that the element can be shown before anything is deleted. A
 * wish that cannot be met comes back as a refusal sentence, while other errors from a tool are
 * passed on as failures.
 */
#include "serveur/commandes/outils_agent.hpp"

#include "serveur/commandes/a_cle.hpp"
#include "serveur/commandes/arguments.hpp"
#include "serveur/commandes/commande.hpp"
#include "serveur/commandes/endroits.hpp"
#include "serveur/commandes/executeur.hpp"
#include "serveur/commandes/outils.hpp"
#include "serveur/outils_agent/arguments.hpp"
#include "types/commandes/objets.hpp"
#include "types/texte.hpp"

namespace zarn::commandes {

namespace {

// The one element "supprimer_element" names, or the question among several.
Resultat<agent::IssueCible> cible_element_nomme(Connexion& c, std::int64_t manga_id, const CommandeAgent& commande,
                                                const json::Json& action, const agent::EndroitAction& endroit) {
  // A missing "cible" becomes an empty text and goes through the same search.
  const std::string reference = lire_argument(action, "cible").value_or("");
  const Commande x{c, manga_id, commande, action, endroit, std::nullopt};
  const auto liste = TRY(elements_nommes(x, "supprimer_element", reference));
  if (liste.empty())
    return agent::IssueCible(agent::IssueRefus{"Je ne trouve rien qui s'appelle " + entre_guillemets(reference) + "."});
  if (liste.size() > 1) {
    // Each alternative is the same action made precise: the tool becomes the removal command of
    // that kind and the target its id, for example "#12". Choosing one therefore needs no second
    // search by name.
    agent::IssueQuestion q{"Plusieurs éléments s'appellent " + entre_guillemets(reference) + ". Lequel ?", {}};
    for (const ElementNomme& k : liste) {
      if (q.alternatives.size() == CHOIX_MAX) break;
      json::Json a = action;
      a["outil"] = k.commande->nom;
      a["cible"] = "#" + std::to_string(k.id);
      q.alternatives.push_back({std::string(objet_par_index(k.objet).nom_fr) + " " + entre_guillemets(k.nom), a});
    }
    return agent::IssueCible(std::move(q));
  }
  const ElementNomme& k = liste.front();
  std::optional<std::string> note;
  // The comparison is on folded text, so a difference that folding removes brings no note; any
  // other name does, and the author sees what was picked.
  if (plier_texte(k.nom) != plier_texte(reference))
    note = entre_guillemets(rogner(reference)) + " : j'ai pris " + entre_guillemets(k.nom) + ".";
  return agent::IssueCible(agent::CibleAction{std::string(objet_par_index(k.objet).cle), k.id, k.nom, note});
}

}  // namespace

Resultat<agent::IssueAction> OutilsCommandes::executer_creation(Connexion& c, std::int64_t manga_id,
                                                                const CommandeAgent& commande, const json::Json& action,
                                                                const agent::EndroitAction& endroit,
                                                                const std::optional<std::string>& demande) const {
  // The namespace is spelled out because the unqualified name would find this method, which hides
  // the free function.
  return commandes::executer_creation(c, manga_id, commande, action, endroit, demande);
}

Resultat<agent::IssueAction> OutilsCommandes::executer_outil(Connexion& c, std::int64_t manga_id,
                                                             const json::Json& action,
                                                             const agent::EndroitAction& endroit) const {
  auto r = commandes::executer_outil(c, manga_id, action, endroit);
  if (r) return agent::IssueAction(agent::IssueReussie{std::move(*r)});
  // A refusal is a sentence for the author and counts as a normal outcome; any other kind of error
  // stays an error for the caller.
  if (r.error().genre == Erreur::Genre::Refuse) return agent::IssueAction(agent::IssueRefus{r.error().texte});
  return Echec(r.error());
}

// With a catalogue command, the kind of element comes from the command; without one, the tool name
// in the action decides how the target is searched.
Resultat<agent::IssueCible> OutilsCommandes::resoudre_cible(Connexion& c, std::int64_t manga_id,
                                                            const CommandeAgent* commande, const json::Json& action,
                                                            const agent::EndroitAction& endroit) const {
  if (commande) {
    // This operation names no kind of element, so its target is looked up by name across kinds and
    // may end in a question.
    if (const auto* op = std::get_if<ActionOperation>(&commande->action); op && op->operation == "supprimer_element")
      return cible_element_nomme(c, manga_id, *commande, action, endroit);
    const auto verbe = verbe_et_objet(commande->action);
    // Only a removal has a target to resolve here; any other command is refused by its label.
    if (!verbe || verbe->verbe != VerbeCommande::supprimer)
      return agent::IssueCible(
          agent::IssueRefus{"Je ne sais pas encore faire " + entre_guillemets(commande->libelle_fr) + "."});
    RechercheElement r = trouver_element_argument(c, manga_id, verbe->objet, action, "cible", endroit);
    if (auto* e = std::get_if<ElementTrouve>(&r))
      return agent::IssueCible(
          agent::CibleAction{std::string(objet_par_index(verbe->objet).cle), e->id, e->nom, e->note});
    // The search did not end on one element, so a question or a refusal is expected. std::get
    // throws on any other outcome, which issue_de_recherche must therefore not give here.
    agent::IssueAction issue = issue_de_recherche(std::move(r));
    if (auto* q = std::get_if<agent::IssueQuestion>(&issue)) return agent::IssueCible(std::move(*q));
    return agent::IssueCible(std::get<agent::IssueRefus>(std::move(issue)));
  }
  const std::string outil = agent::nom_outil(action);
  // The power tools have their own search, chosen by the prefix, and do not need the story map.
  if (outil.starts_with("pouvoir_retirer_")) return cible_retrait_pouvoir(c, manga_id, outil, action);
  if (outil != "retirer") return agent::IssueCible(agent::IssueRefus{"Je n'ai pas d'outil « " + outil + " »."});
  // The same words and viewed place are resolved here as in retirer, so the element proposed is
  // the one that tool would find on an unchanged map.
  const Monde monde = TRY(charger_squelette(c, manga_id));
  auto cible = argument_requis(action, {"cible", "quoi"}, "ce qu'il faut retirer");
  if (!cible) return agent::IssueCible(agent::IssueRefus{cible.error().texte});
  auto d = designer_endroit(monde, *cible, std::nullopt, endroit.place);
  if (!d) return agent::IssueCible(agent::IssueRefus{message_erreur(d.error()).message});
  // The level key and the id identify the element; cible_resolue reads such a pair back as "genre"
  // and "id". The label is only for display.
  return agent::IssueCible(agent::CibleAction{std::string(cle(d->place.niveau)), d->place.id,
                                              libelle_niveau(monde, d->place.niveau, d->place.id), d->note});
}

}  // namespace zarn::commandes
