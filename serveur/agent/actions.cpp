/*
 * Runs the actions an agent asks for and keeps one agent_action row for each, so that every one
 * taken up can be reported and undone. executer_actions filters and cleans the actions, then
 * writes each row before acting on it, since the journal and the undo work by its id. mener then
 * either stores a destructive action as a proposal or runs it under a journal, and the outcome is
 * written back on the row. A refused action is undone and the batch goes on; a failure of the
 * bookkeeping itself stops it, and LotActions carries both the ids so far and the error. The
 * summaries are built afterwards by reading the rows back.
 */
#include "serveur/agent/actions.hpp"

#include <algorithm>
#include <array>

#include "noyau/base/ligne.hpp"
#include "noyau/journal.hpp"
#include "serveur/agent/journal.hpp"
#include "serveur/outils_agent/arguments.hpp"
#include "types/commandes/catalogue.hpp"
#include "types/commandes/suggestion.hpp"
#include "types/texte.hpp"

namespace zarn::agent {

namespace {

// Removal tools that wait for the author's yes when the catalogue does not name them.
constexpr std::array<std::string_view, 4> RETRAITS{"retirer", "pouvoir_retirer_fiche", "pouvoir_retirer_champ",
                                                   "pouvoir_retirer_rubrique"};

// More than wording: executer_action recognises a refusal for an unknown tool by this opening and
// replaces it with suggestions. A change here must keep both sides in step.
constexpr std::string_view SANS_OUTIL = "Je n'ai pas d'outil";
constexpr std::string_view CIBLE = "zarn_serveur::agent";

// "pouvoir_retirer_fiche" becomes "pouvoir retirer fiche", for sentences shown to the author and
// for the search of nearby commands.
std::string avec_espaces(std::string_view nom) {
  std::string s(nom);
  std::replace(s.begin(), s.end(), '_', ' ');
  return s;
}

// Texts at any depth without control characters, so that no tool writes one.
json::Json sans_controles_json(const json::Json& valeur) {
  if (valeur.is_string()) return sans_controles(valeur.get_ref<const std::string&>());
  if (valeur.is_array()) {
    json::Json liste = json::Json::array();
    for (const auto& e : valeur) liste.push_back(sans_controles_json(e));
    return liste;
  }
  if (valeur.is_object()) {
    json::Json objet = json::Json::object();
    for (const auto& [cle, v] : valeur.items()) {
      const std::string propre = sans_controles(cle);
      // Two keys that differed only by control characters become the same once cleaned; the first
      // one met is kept.
      if (!objet.contains(propre)) objet[propre] = sans_controles_json(v);
    }
    return objet;
  }
  // Numbers, booleans and null hold no text and pass unchanged.
  return valeur;
}

// The action as the runner hands it on: a resolved target only ever comes from a proposal the
// runner stored itself, and the request's route replaces any screen the action names (a choice
// taken later keeps the route it was offered on; the tools check the ids they read from it).
json::Json copie_action(const json::Json& action, const ContexteActions& contexte) {
  // Cleaning comes before the erase: a key that turns into the target's key only once its control
  // characters are gone is then removed as well.
  json::Json copie = sans_controles_json(action);
  if (copie.is_object()) {
    copie.erase(std::string(CLE_CIBLE));
    // With no route in the context, the action keeps the screen it came with.
    if (!contexte.ecran.empty()) copie["_ecran"] = sans_controles(contexte.ecran);
  }
  return copie;
}

// The catalogue command that switches direct mode on.
bool allume_mode_direct(const CommandeAgent* commande) {
  if (!commande) return false;
  const auto* reglage = std::get_if<ActionReglage>(&commande->action);
  return reglage && reglage->reglage == "mode_direct" && reglage->valeur == "1";
}

std::optional<std::string> lien_commande(std::int64_t manga_id, const CommandeAgent* commande) {
  if (!commande) return std::nullopt;
  return lien_ecran(manga_id, commande->ecran);
}

// The row says why even when the undo of what the action did failed: that failure follows the
// refusal's sentence, and the run stops on it.
Resultat<void> refuser(Connexion& c, std::int64_t manga_id, std::int64_t action_id, const json::Json& copie,
                       const CommandeAgent* commande, std::string_view message) {
  // The undo comes first, since its failure has to go into the note written below.
  const auto annulee = annuler_actions(c, {action_id});
  std::string note(message);
  if (!annulee) note += " " + message_erreur(annulee.error()).message;
  std::string nom;
  if (!commande) {
    // Outside the catalogue there is no label to show, so the row carries the action itself as
    // JSON, cut to 120 like the other names.
    nom = json::ecrire(copie);
  } else if (auto argument = argument_texte(copie, {"nom", "titre", "cible", "texte", "pouvoir"})) {
    nom = commande->libelle_fr + " « " + *argument + " »";
  } else {
    nom = commande->libelle_fr;
  }
  // etat is not set here: ecrire_rang inserted the row as 'refuse'.
  auto& st = c.preparer("UPDATE agent_action SET note = ?1, nom = ?2, lien = ?3 WHERE id = ?4");
  st.bind(1, note);
  st.bind(2, couper_texte(nom, 120));
  lier(st, 3, lien_commande(manga_id, commande));
  st.bind(4, action_id);
  st.exec();
  // The undo's result, not the refusal, is returned: a refusal that was cleanly undone counts as
  // success and lets the batch go on.
  return annulee;
}

// A refusal for every outcome but success; a question also leaves its alternatives as choices.
Resultat<void> regler_issue(Connexion& c, std::int64_t manga_id, std::int64_t action_id, const json::Json& copie,
                            const CommandeAgent* commande, Resultat<IssueAction> issue, LotActions& lot) {
  // An error from the tool is told on the row as a refusal and does not stop the batch.
  if (!issue) return refuser(c, manga_id, action_id, copie, commande, message_erreur(issue.error()).message);
  if (auto* reussie = std::get_if<IssueReussie>(&*issue)) {
    // When several actions name a screen to go to, the last one wins.
    if (reussie->resultat.aller) lot.aller = reussie->resultat.aller;
    return noter_issue(c, action_id, reussie->resultat);
  }
  if (auto* refus = std::get_if<IssueRefus>(&*issue))
    return refuser(c, manga_id, action_id, copie, commande, refus->texte);
  auto& question = std::get<IssueQuestion>(*issue);
  lot.question = question.question;
  // Each alternative carries its own ready-made action, so choosing it needs no new interpretation
  // of the request.
  for (auto& alternative : question.alternatives)
    lot.choix.push_back(ChoixAgent{alternative.libelle, false, {alternative.action}});
  return refuser(c, manga_id, action_id, copie, commande, question.question);
}

Resultat<IssueCible> resoudre(Connexion& c, std::int64_t manga_id, const CommandeAgent* commande,
                              const json::Json& copie, const EndroitAction& endroit, const ContexteActions& contexte) {
  if (!contexte.outils) return IssueCible(IssueRefus{std::string(SANS_OUTIL) + " « " + nom_outil(copie) + " »."});
  try {
    // A database error while looking for the target is returned as a value, so proposer makes it a
    // refusal of this one action. Left to escape, it would reach mener and stop the whole batch.
    return contexte.outils->resoudre_cible(c, manga_id, commande, copie, endroit);
  } catch (const SQLite::Exception& e) {
    return Echec(erreur_sql(e));
  }
}

// A destructive action waits for the author's yes, on the element it names now.
Resultat<void> proposer(Connexion& c, std::int64_t manga_id, std::int64_t action_id, json::Json copie,
                        const CommandeAgent* commande, const EndroitAction& endroit, const ContexteActions& contexte,
                        LotActions& lot) {
  auto resolue = resoudre(c, manga_id, commande, copie, endroit, contexte);
  if (!resolue) return regler_issue(c, manga_id, action_id, copie, commande, Echec(resolue.error()), lot);
  if (auto* refus = std::get_if<IssueRefus>(&*resolue))
    return regler_issue(c, manga_id, action_id, copie, commande, IssueAction(std::move(*refus)), lot);
  if (auto* question = std::get_if<IssueQuestion>(&*resolue))
    return regler_issue(c, manga_id, action_id, copie, commande, IssueAction(std::move(*question)), lot);
  const auto& cible = std::get<CibleAction>(*resolue);
  // The element found now is stored with the action, so that what is later confirmed is the
  // element the author was shown and not whatever the same words would then match.
  if (copie.is_object())
    copie[std::string(CLE_CIBLE)] = json::Json{{"genre", cible.genre}, {"id", cible.id}, {"libelle", cible.libelle}};
  std::string note = commande ? commande->libelle_fr : avec_espaces(nom_outil(copie));
  if (cible.note) note += " " + *cible.note;
  // The row leaves its initial 'refuse' for 'propose'; nothing has been run yet, and the action
  // waits in agent_action_plus.
  auto& st =
      c.preparer("UPDATE agent_action SET nom = ?1, ou = ?2, note = ?3, etat = 'propose', lien = ?4 WHERE id = ?5");
  st.bind(1, cible.libelle);
  st.bind(2, cible.genre);
  st.bind(3, note);
  lier(st, 4, lien_commande(manga_id, commande));
  st.bind(5, action_id);
  st.exec();
  auto& plus = c.preparer("INSERT INTO agent_action_plus (action_id, genre, donnees) VALUES (?1, 'a_confirmer', ?2)");
  plus.bind(1, action_id);
  plus.bind(2, json::ecrire(copie));
  plus.exec();
  return {};
}

// The catalogue's flag decides whenever the tool has a command; the list of removals is read only
// for tools without one.
bool destructive(const CommandeAgent* commande, std::string_view outil) {
  if (commande) return commande->destructif;
  return std::find(RETRAITS.begin(), RETRAITS.end(), outil) != RETRAITS.end();
}

// Answers when no tool runner was given. The sentence for an action without a name does not begin
// with SANS_OUTIL, so executer_action leaves it as it is.
Resultat<IssueAction> sans_outils(const CommandeAgent* commande, std::string_view outil) {
  if (outil.empty() && !commande) return IssueAction(IssueRefus{"Action sans outil."});
  return IssueAction(IssueRefus{std::string(SANS_OUTIL) + " « " + std::string(outil) + " »."});
}

// The row starts as 'refuse', so an action that never reaches its outcome does not read as done.
// The id is read right after the insert, before another one can change it.
Resultat<std::int64_t> ecrire_rang(Connexion& c, std::int64_t manga_id, std::size_t rang, const std::string& outil) {
  try {
    executer_avec(c, "INSERT INTO agent_action (manga_id, rang, outil, etat) VALUES (?1, ?2, ?3, 'refuse')", manga_id,
                  static_cast<std::int64_t>(rang), outil);
    return c.getLastInsertRowid();
  } catch (const SQLite::Exception& e) {
    return Echec(erreur_sql(e));
  }
}

// One action whose row is written: proposed, or run and its outcome written on the row.
Resultat<void> mener(Connexion& c, std::int64_t manga_id, std::int64_t id, json::Json copie,
                     const EndroitAction& endroit, const ContexteActions& contexte, LotActions& lot) {
  const std::string outil = nom_outil(copie);
  const CommandeAgent* commande = commande_du_catalogue(outil);
  try {
    // Once the author has confirmed, the same action goes past the proposal and is run.
    if (destructive(commande, outil) && !contexte.confirme)
      return proposer(c, manga_id, id, std::move(copie), commande, endroit, contexte, lot);
    auto issue = executer_sous_journal(c, manga_id, id, copie, endroit, contexte);
    return regler_issue(c, manga_id, id, copie, commande, std::move(issue), lot);
  } catch (const SQLite::Exception& e) {
    // Database errors raised inside a tool are caught in executer_action; one that arrives here
    // comes from writing the rows, so it is returned as a failure that stops the batch.
    return Echec(erreur_sql(e));
  }
}

// The run stops on a failure of its own bookkeeping (a row it could not write, an undo that did not
// go through). The rows written so far stay in the lot, so that the exchange keeps them and the
// author can undo them; the row it stopped on says why, when nothing says it already.
void arreter(Connexion& c, LotActions& lot, std::optional<std::int64_t> action_id, Erreur erreur) {
  journal::erreur(CIBLE, "actions de l'agent arrêtées", {{"erreur", affichage_erreur(erreur)}});
  try {
    // COALESCE keeps a note already written: after a failed undo, refuser has put the failure's
    // message there itself. Without an id the row could not even be inserted, and there is nothing
    // to annotate.
    if (action_id)
      executer_avec(c, "UPDATE agent_action SET note = COALESCE(note, ?1) WHERE id = ?2",
                    message_erreur(erreur).message, *action_id);
  } catch (const SQLite::Exception&) {
    // The database refuses even this: the answer of the exchange still tells the failure.
  }
  lot.arret = std::move(erreur);
}

}  // namespace

// Exact match on the name. A null result is an ordinary case: the callers then treat the action as
// a tool outside the catalogue.
const CommandeAgent* commande_du_catalogue(std::string_view nom) {
  const auto catalogue = catalogue_commandes();
  auto it = std::find_if(catalogue.begin(), catalogue.end(), [&](const CommandeAgent& c) { return c.nom == nom; });
  return it == catalogue.end() ? nullptr : &*it;
}

Resultat<IssueAction> executer_action(Connexion& c, std::int64_t manga_id, const json::Json& action,
                                      const EndroitAction& endroit, const ContexteActions& contexte) {
  const std::string outil = nom_outil(action);
  const CommandeAgent* commande = commande_du_catalogue(outil);
  // A starting value only; the branches below replace it or return.
  Resultat<IssueAction> issue = Echec(Erreur::interne("aucune issue"));
  try {
    if (!contexte.outils)
      issue = sans_outils(commande, outil);
    else if (commande)
      return contexte.outils->executer_creation(c, manga_id, *commande, action, endroit, contexte.demande);
    else
      issue = contexte.outils->executer_outil(c, manga_id, action, endroit);
  } catch (const SQLite::Exception& e) {
    return Echec(erreur_sql(e));
  }
  if (issue && !commande)
    if (auto* refus = std::get_if<IssueRefus>(&*issue); refus && refus->texte.starts_with(SANS_OUTIL)) {
      const std::string nom = avec_espaces(outil);
      std::string liste;
      // At most four commands close to the name, with the current screen taken into account,
      // replace the bare refusal so that the answer points to something that exists.
      for (const CommandeAgent& proche : suggerer_commandes(nom, contexte.ecran, 4))
        liste += (liste.empty() ? "" : ", ") + proche.nom;
      refus->texte = "Je n'ai pas de commande « " + nom + " ». Les plus proches : " + liste + ".";
    }
  return issue;
}

Resultat<IssueAction> executer_sous_journal(Connexion& c, std::int64_t manga_id, std::int64_t action_id,
                                            const json::Json& action, const EndroitAction& endroit,
                                            const ContexteActions& contexte) {
  JournalAction journal(c);
  TRY(journal.ouvrir(action_id));
  // The issue is kept without being unwrapped, so the journal is closed after a failed action too,
  // and refuser can then undo what it had already changed.
  auto issue = executer_action(c, manga_id, action, endroit, contexte);
  TRY(journal.fermer());
  return issue;
}

Resultat<LotActions> executer_actions(Connexion& c, std::int64_t manga_id, const std::vector<json::Json>& actions,
                                      const EndroitAction& endroit, std::size_t premier_rang,
                                      const ContexteActions& contexte) {
  LotActions lot;
  // Ranks are counted over the whole exchange, and premier_rang is the first one free. This test
  // also protects the unsigned subtraction below, which would wrap to a huge number if
  // premier_rang were past the limit.
  if (premier_rang >= ACTIONS_PAR_ECHANGE) return lot;
  std::vector<json::Json> retenues;
  for (const auto& action : actions)
    if (contexte.de_l_auteur || !allume_mode_direct(commande_du_catalogue(nom_outil(action))))
      retenues.push_back(copie_action(action, contexte));
  // Actions over the limit are left out. With three ranks free and five actions kept, the first
  // three are taken.
  const std::size_t nombre = std::min(retenues.size(), ACTIONS_PAR_ECHANGE - premier_rang);
  for (std::size_t k = 0; k < nombre; ++k) {
    auto id = ecrire_rang(c, manga_id, premier_rang + k, nom_outil(retenues[k]));
    if (!id) {
      // Nothing written yet: the request fails as a whole, and nothing is left behind.
      if (lot.ids.empty()) return Echec(std::move(id.error()));
      arreter(c, lot, std::nullopt, std::move(id.error()));
      break;
    }
    // Recorded before the action is carried out, so that the row the batch stops on is in the lot
    // too and can be undone.
    lot.ids.push_back(*id);
    if (auto mene = mener(c, manga_id, *id, std::move(retenues[k]), endroit, contexte, lot); !mene) {
      arreter(c, lot, *id, std::move(mene.error()));
      break;
    }
  }
  return lot;
}

Resultat<void> noter_issue(Connexion& c, std::int64_t action_id, const ResultatAction& r) {
  // Two outcomes are stored under another state: a_confirmer as propose, and info as navigation.
  // The second is told apart from a real navigation by the 'info' row added below.
  const EtatAction stocke = r.etat == EtatAction::a_confirmer ? EtatAction::propose
                            : r.etat == EtatAction::info      ? EtatAction::navigation
                                                              : r.etat;
  auto& st = c.preparer("UPDATE agent_action SET nom = ?1, ou = ?2, note = ?3, lien = ?4, etat = ?5 WHERE id = ?6");
  st.bind(1, r.nom);
  lier(st, 2, r.ou);
  lier(st, 3, r.note);
  lier(st, 4, r.lien);
  st.bind(5, std::string(cle(stocke)));
  st.bind(6, action_id);
  st.exec();
  if (r.etat == EtatAction::info) {
    // An action may already have a row here, such as its stored proposal; the conflict clause
    // turns it into an 'info' row and replaces its payload, which this insert does not supply.
    auto& plus = c.preparer(
        "INSERT INTO agent_action_plus (action_id, genre) VALUES (?1, 'info')\n"
        "         ON CONFLICT (action_id) DO UPDATE SET genre = excluded.genre, donnees = excluded.donnees");
    plus.bind(1, action_id);
    plus.exec();
  }
  return {};
}

Resultat<std::string> bilan_actions(Connexion& c, const std::vector<std::int64_t>& ids) {
  if (ids.empty()) return std::string("✅ Fait.");
  std::size_t conf = 0, vue = 0, refus = 0, autres = 0;
  std::string notes;
  for (std::int64_t id : ids) {
    auto& st = c.preparer(
        "SELECT a.etat, a.note, p.genre FROM agent_action a\n"
        "             LEFT JOIN agent_action_plus p ON p.action_id = a.id WHERE a.id = ?1");
    const RemiseAZero raz(st);
    st.bind(1, id);
    if (!st.executeStep()) {
      // A row that no longer exists counts with the ordinary successes.
      ++autres;
      continue;
    }
    // The note and the added kind are NULL on most actions: read as empty.
    const auto [etat, note, plus] = TRY((lire_ligne<std::string, TexteNul, TexteNul>(st)));
    const std::string genre = plus.value_or("");
    // The added kind is tested before the state, because a pending proposal would otherwise fall
    // among the successes.
    if (genre == "a_confirmer") {
      ++conf;
    } else if (genre == "info" || etat == "navigation") {
      ++vue;
    } else if (etat == "refuse") {
      if (refus++ > 0) notes += ' ';
      notes += note.value_or("");
    } else {
      ++autres;
    }
  }
  // Refusals with nothing done, even beside some views: one refusal and two views give the
  // refusal's note alone.
  if (refus > 0 && autres == 0 && conf == 0) return "⚠️ " + notes;
  // A pending confirmation comes before everything else, since it is what the author has to
  // answer; the notes of any refusals are then left out.
  if (conf > 0) return std::string("⚠️ À confirmer : c'est une suppression.");
  // Views alone give "Voilà"; one view and one change made give "Fait".
  if (refus == 0) return std::string(autres == 0 && vue > 0 ? "👀 Voilà." : "✅ Fait.");
  return "✅ Fait en partie. ⚠️ " + notes;
}

Resultat<std::string> bilan_du_lot(Connexion& c, const LotActions& lot) {
  std::string bilan = TRY(bilan_actions(c, lot.ids));
  if (!lot.arret) return bilan;
  const std::string phrase = message_erreur(*lot.arret).message;
  // The stop's message is often in the summary already, through the note of the refused row. It is
  // added only when absent, for example when a pending confirmation kept the notes out.
  if (bilan.find(phrase) == std::string::npos) bilan += " " + phrase;
  return bilan;
}

}  // namespace zarn::agent
