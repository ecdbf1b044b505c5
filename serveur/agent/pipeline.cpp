/*
 * Carries one request of the author from its message to the updated thread. The message is first
 * understood locally, and when that covers it entirely its actions run without any model.
 * Otherwise the large model is called up to three times: for an answer, again if that answer does
 * not read, and once to correct refused actions. Database work sits in separate avec_base calls
 * between the model calls. Leaving ends the request early until actions have written rows; after
 * that the exchange is still stored.
 */
#include "serveur/agent/pipeline.hpp"

#include <algorithm>

#include "serveur/agent/comprehension.hpp"
#include "serveur/agent/consigne.hpp"
#include "serveur/agent/correction.hpp"
#include "serveur/agent/etapes.hpp"
#include "serveur/agent/lecture_reponse.hpp"
#include "serveur/agent/textes.hpp"
#include "serveur/agent/vue_demande.hpp"
#include "serveur/commandes/resolution.hpp"
#include "types/casse.hpp"
#include "types/commandes/ecrans.hpp"

namespace zarn::agent {

namespace {

// A null pointer means the request cannot be abandoned.
bool abandonnee(const Abandon* abandon) { return abandon && abandon->demande(); }

Erreur erreur_abandon() { return Erreur::agent("demande abandonnée"); }

// One call to the large model, stopped when the author leaves.
struct Modele {
  // Held by reference, like the abandon pointer: a Modele must not outlive either of them.
  const Discussion& discussion;
  std::string langue;
  const Abandon* abandon;

  Resultat<std::string> operator()(const std::vector<MessageIa>& messages) const {
    // As written: the reply reader finds its way through prose and reads one command per line.
    return discussion.discuter_brut(TailleModele::Grand, messages, langue, OptionsAppel{FormeReponse::Json, abandon});
  }
};

// Any failure other than a reached quota or a key problem gets the general "no answer" text.
std::string_view texte_sans_modele(const Erreur& e) {
  if (e.genre == Erreur::Genre::QuotaAtteint) return manager::QUOTA;
  if (e.genre == Erreur::Genre::CleAgent) return manager::SANS_MODELE;
  return manager::SANS_REPONSE;
}

std::string texte_correction(const std::vector<ActionRefusee>& refus) {
  std::string t(manager::CORRECTION);
  for (const auto& r : refus) t += "\n- " + r.outil + " : " + r.note;
  return t;
}

// The first pass's rows without the refused ones, then the corrected ones.
void fusionner(LotActions& premier, const std::vector<ActionRefusee>& refus, LotActions second) {
  // With first rows 7, 8, 9, row 8 refused and row 12 written by the correction, ids ends as 7, 9,
  // 12.
  std::erase_if(premier.ids, [&](std::int64_t id) {
    return std::any_of(refus.begin(), refus.end(), [&](const ActionRefusee& r) { return r.id == id; });
  });
  premier.ids.insert(premier.ids.end(), second.ids.begin(), second.ids.end());
  premier.choix.insert(premier.choix.end(), second.choix.begin(), second.choix.end());
  // The correction's destination and stop replace the first ones when present, while a question
  // already asked by the first pass is kept.
  if (second.aller) premier.aller = std::move(second.aller);
  if (!premier.question) premier.question = std::move(second.question);
  if (second.arret) premier.arret = std::move(second.arret);
}

}  // namespace

// A model that is absent or fails is not an error for the caller: the thread comes back with a way
// to do it by hand. Echec is left for an empty message, an abandoned request or a failed database
// step.
Resultat<VueFil> traiter_demande_agent(const EtatServeur& etat, std::int64_t manga_id, const DemandeAgent& demande,
                                       const Abandon* abandon) {
  if (retirer_blancs_unicode(demande.message).empty()) return Echec(Erreur::refuse(std::string(manager::MESSAGE_VIDE)));

  // Another project's sheet or story level is dropped here, before anything reads or acts on it.
  const VueDemande vue_projet =
      TRY(avec_base(etat.base, [&](Connexion& c) { return vue_du_projet(c, manga_id, demande.ecran, demande.place); }));
  const Ecran& ecran = vue_projet.ecran;
  EndroitAction endroit;
  endroit.fiche = vue_projet.fiche;
  endroit.place = vue_projet.place;
  ContexteActions contexte;
  contexte.ecran = demande.ecran;
  contexte.demande = demande.message;
  contexte.outils = etat.outils_agent.get();

  ComprehensionLocale locale = comprendre_localement(demande.message);
  // Only actions carrying "_coupes" need the project's data to be settled, so the extra database
  // call is skipped when there are none.
  const bool a_resoudre = std::any_of(locale.actions.begin(), locale.actions.end(),
                                      [](const json::Json& a) { return a.is_object() && a.contains("_coupes"); });
  if (a_resoudre) {
    auto lues = TRY(avec_base(etat.base, [&](Connexion& c) -> Resultat<commandes::LecturesResolues> {
      return commandes::resoudre_lectures(c, locale.actions, manga_id, endroit);
    }));
    locale.actions = std::move(lues.actions);
    // In direct mode the author is not asked which reading is right: the resolved actions go on as
    // they are.
    if (lues.question && !demande.direct) {
      std::vector<ChoixAgent> choix;
      for (auto& lecture : lues.question->choix)
        choix.push_back(ChoixAgent{std::move(lecture.libelle), choix.empty(), std::move(lecture.actions)});
      // choix.empty() holds only before the first push, so the first reading alone is marked
      // exact.
      return avec_base(etat.base, [&](Connexion& c) {
        return garder_sans_action(c, manga_id, demande, lues.question->texte, choix);
      });
    }
  }

  if (locale.entiere)
    return avec_base(etat.base, [&](Connexion& c) {
      return executer_et_garder(c, manga_id, demande, locale.actions, endroit, contexte);
    });

  const auto commandes = manager::commandes_utiles(demande.message, demande.ecran);
  // The screen offered is that of the first useful command, else the one the route names, else the
  // profile. Actions already understood locally go along with it.
  auto sans_modele = [&](std::string_view texte) -> Resultat<VueFil> {
    GenreEcran genre = GenreEcran::profil;
    if (!commandes.empty())
      genre = commandes.front().get().ecran;
    else if (auto g = ecran_depuis_route(demande.ecran))
      genre = *g;
    return avec_base(etat.base, [&](Connexion& c) {
      return proposer_faire_a_la_main(c, manga_id, demande, genre, texte, locale.actions);
    });
  };

  // A copy, so that the model's context is built from the checked place while the request is
  // stored as it was sent.
  DemandeAgent vue = demande;
  vue.place = endroit.place;
  const auto messages = TRY(avec_base(
      etat.base, [&](Connexion& c) { return manager::contexte_manager(c, manga_id, vue, commandes, ecran); }));

  if (!etat.agent || !etat.agent->disponible()) return sans_modele(manager::SANS_MODELE);
  const Modele modele{*etat.agent, demande.langue.empty() ? std::string("fr") : demande.langue, abandon};

  const auto premiere = modele(messages);
  // Tested before the error, so that an author who has left does not get a fallback written in the
  // thread.
  if (abandonnee(abandon)) return Echec(erreur_abandon());
  if (!premiere) return sans_modele(texte_sans_modele(premiere.error()));

  std::string brute = *premiere;
  auto lue = lire_reponse_manager(brute, abandon);
  if (abandonnee(abandon)) return Echec(erreur_abandon());
  if (!lue) {
    // A failed second call becomes an empty text, which does not read either and so leads to the
    // rescue below.
    const std::string seconde =
        modele(messages_de_relance(messages, brute, std::string(manager::RELANCE))).value_or("");
    if (abandonnee(abandon)) return Echec(erreur_abandon());
    lue = lire_reponse_manager(seconde, abandon);
    if (abandonnee(abandon)) return Echec(erreur_abandon());
    // The second reply comes first because the rescue takes the first match it finds for a key.
    // Its result holds a text and no actions.
    if (!lue) lue = reponse_de_secours(seconde + "\n" + brute);
    // The correction quotes brute as the model's previous reply, so it must follow the reply that
    // was read last.
    brute = seconde;
  }
  ReponseManager reponse = std::move(*lue);

  const std::optional<std::vector<json::Json>> exactes =
      locale.actions.empty() ? std::nullopt : std::optional(locale.actions);
  std::vector<ChoixAgent> choix = assembler_choix(reponse.choix, exactes, demande.direct);
  // Actions from the model are the ones run, so the exact choice is no longer offered. Without
  // any, direct mode runs the exact choice at once instead of offering it: one local action and a
  // reply of text alone means that local action runs.
  if (!reponse.actions.empty()) {
    std::erase_if(choix, [](const ChoixAgent& c) { return c.exact; });
  } else if (demande.direct) {
    auto exact = std::find_if(choix.begin(), choix.end(), [](const ChoixAgent& c) { return c.exact; });
    if (exact != choix.end()) {
      reponse.actions = exact->actions;
      choix.clear();
    }
  }

  auto [lot, refus] =
      TRY(avec_base(etat.base, [&](Connexion& c) -> Resultat<std::pair<LotActions, std::vector<ActionRefusee>>> {
        auto l = TRY(executer_actions(c, manga_id, reponse.actions, endroit, 0, contexte));
        // Refusals that cannot be read only go without their correction: the rows are kept.
        auto f = lire_refus(c, l.ids).value_or(std::vector<ActionRefusee>{});
        return std::pair(std::move(l), std::move(f));
      }));

  // From here on, actions may have run: whatever happens, the exchange is stored with them so that
  // the author finds them in the thread and can undo them, even after leaving.
  if (correction_utile(lot, refus) && !abandonnee(abandon)) {
    // There is a single correction pass: actions refused again in it are not sent back to the
    // model.
    const auto corrigee = modele(messages_de_relance(messages, brute, texte_correction(refus)));
    auto relue =
        corrigee ? lire_reponse_manager(*corrigee, abandon) : Resultat<ReponseManager>(Echec(corrigee.error()));
    if (relue && !relue->actions.empty() && !abandonnee(abandon)) {
      auto second = avec_base(etat.base, [&](Connexion& c) {
        // Passes the number of rows the first run gave, where that run itself passed 0.
        return corriger_actions_refusees(c, manga_id, refus, relue->actions, lot.ids.size(), endroit, contexte);
      });
      // Rows were only replaced when the correction wrote some: otherwise the refusals and
      // their notes stand, and so does the first text. A correction that failed (logged where it
      // failed) leaves the first run as it was.
      if (second && !second->ids.empty()) {
        fusionner(lot, refus, std::move(*second));
        if (!retirer_blancs_unicode(relue->texte).empty()) reponse.texte = relue->texte;
      }
    }
  }

  // No row was written, so there is nothing to find or undo and the exchange is not stored.
  if (abandonnee(abandon) && lot.ids.empty()) return Echec(erreur_abandon());
  auto vue_fil = avec_base(etat.base, [&](Connexion& c) {
    return garder_reponse_manager(c, manga_id, demande, reponse.texte, reponse.question, lot, choix);
  });
  // The exchange has been through storage by now; only the answer to the absent author is replaced
  // by the error.
  if (abandonnee(abandon)) return Echec(erreur_abandon());
  return vue_fil;
}

}  // namespace zarn::agent
