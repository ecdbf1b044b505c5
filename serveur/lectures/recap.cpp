/*
 * Turns a session's notebook into filing proposals, with the model as an adviser whose answer may
 * be missing or unreadable. recap_seance loads the session, asks the model, and hands the raw
 * reply to lire_recap_brut, which reads it strictly into a RecapBrut. construire_recap then walks
 * the notebook rather than the reply, so the result has one action per idea even when the
 * RecapBrut is empty. The finished recap is written to the discussion history only when a model
 * reply was read and there is at least one action.
 */
#include "serveur/lectures/recap.hpp"

#include "serveur/bible/discussions.hpp"
#include "serveur/bible/textes_fixes.hpp"
#include "serveur/memoire/choix_skills.hpp"
#include "types/casse.hpp"
#include "types/enregistrement.hpp"
#include "types/json_direct.hpp"
#include "types/texte.hpp"

namespace zarn {

namespace {

using json::FormeEnregistrement;
using json::JsonOrdonne;
using json::Lu;

// Applies only to a title made from the idea's own text, when the model gave none; a title from
// the model is kept whole.
constexpr std::size_t TITRE_COUPE = 40;
constexpr std::size_t PISTES_MAX = 3;
constexpr std::size_t QUESTIONS_MAX = 5;

// The position of a name is the rank that the switch in lire_action receives, so reordering this
// list without its cases would put values in the wrong fields.
constexpr std::array<std::string_view, 8> CHAMPS_ACTION{"idee",  "titre", "vers",  "fiche",
                                                        "genre", "avis",  "regle", "pistes"};
constexpr std::array<std::string_view, 2> CHAMPS_RECAP{"actions", "questions"};

Lu lire_action(const JsonOrdonne& v, ActionBrute& a) {
  static constexpr FormeEnregistrement forme{"ActionBrute", CHAMPS_ACTION, 0};
  return json::lire_enregistrement(v, forme, [&](std::size_t rang, const JsonOrdonne& x) -> Lu {
    switch (rang) {
      case 0: return json::lire_valeur(x, a.idee);
      case 1: return json::lire_valeur(x, a.titre);
      case 2: return json::lire_valeur(x, a.vers);
      case 3: return json::lire_valeur(x, a.fiche);
      case 4: return json::lire_valeur(x, a.genre);
      case 5: return json::lire_valeur(x, a.avis);
      case 6: return json::lire_valeur(x, a.regle);
      // Rank 7, "pistes", lands here; a name added to CHAMPS_ACTION without its own case would be
      // read as pistes too.
      default: return json::lire_valeur(x, a.pistes);
    }
  });
}

// Trimmed, absent when empty.
std::optional<std::string> texte_present(std::string_view texte) {
  const auto rogne = retirer_blancs_unicode(texte);
  if (rogne.empty()) return std::nullopt;
  return std::string(rogne);
}

// The texts trimmed, blank ones dropped, at most `max`.
std::vector<std::string> garder_textes(const std::vector<std::string>& textes, std::size_t max) {
  std::vector<std::string> gardes;
  for (const auto& t : textes) {
    // The limit counts texts kept, not texts read: with max 3, "a", " ", "b", "c", "d" gives "a",
    // "b", "c".
    if (gardes.size() == max) break;
    if (auto p = texte_present(t)) gardes.push_back(std::move(*p));
  }
  return gardes;
}

// Chooses between three outcomes: the reserve, an existing sheet, or a new one. For `vers` "fiche"
// and `fiche` "AKI", a sheet named "Aki" gives Vers::Fiche with its id; with no such sheet the
// result is NouvelleFiche named "AKI". A null action, a blank name or any other `vers` ("Fiche"
// with a capital included) stays in the reserve.
Rangement rangement_propose(const ActionBrute* action, const std::vector<Fiche>& fiches) {
  Rangement r;  // reserve
  if (!action) return r;
  const auto nom = retirer_blancs_unicode(action->fiche);
  if (nom.empty() || retirer_blancs_unicode(action->vers) != "fiche") return r;
  const std::string cle_nom = minuscules_unicode(nom);
  for (const Fiche& f : fiches) {
    // Case is ignored on both sides, but only the proposed name was trimmed. The first sheet that
    // matches wins, and the genre given by the model is then ignored.
    if (minuscules_unicode(f.nom) != cle_nom) continue;
    r.vers = Vers::Fiche;
    r.fiche_id = f.id;
    return r;
  }
  r.vers = Vers::NouvelleFiche;
  r.nom = std::string(nom);
  // Anything but exactly "personnage", an empty genre included, becomes Univers, so a new sheet
  // has a genre whatever the model wrote.
  r.genre = retirer_blancs_unicode(action->genre) == "personnage" ? GenreFiche::Personnage : GenreFiche::Univers;
  return r;
}

}  // namespace

// The keys shown here must stay those of CHAMPS_ACTION and CHAMPS_RECAP. The limits on pistes and
// questions are applied again in construire_recap, while the lengths asked for titre and avis are
// only requests.
const std::string_view TACHE_RECAP =
    "# Ta réponse, maintenant\n"
    "\n"
    "L'auteur a fini. Prépare le récap : UNE action par idée du carnet, sans en oublier aucune.\n"
    "Réponds uniquement par un objet JSON de cette forme, sans rien autour :\n"
    "\n"
    "{\"actions\":[\n"
    "  {\"idee\":1,\n"
    "   \"titre\":\"titre court, 6 mots au plus\",\n"
    "   \"vers\":\"fiche ou reserve\",\n"
    "   \"fiche\":\"nom de la fiche (existante de préférence) si vers = fiche\",\n"
    "   \"genre\":\"personnage ou univers\",\n"
    "   \"avis\":\"ce qui marche d'abord, puis ce qui coince s'il y a lieu ; deux phrases au plus\",\n"
    "   \"regle\":\"si quelque chose coince : le nom de la règle et son explication en une phrase\",\n"
    "   \"pistes\":[\"2 ou 3 pistes de toi, seulement si quelque chose coince\"]}\n"
    " ],\n"
    " \"questions\":[\"les questions restées ouvertes, une par ligne, cinq au plus\"]}\n"
    "\n"
    "`idee` est le numéro de l'idée dans le carnet. Une idée sans place claire va en `reserve`.\n"
    "N'invente pas de problème. Ne réécris jamais le texte de l'auteur : Zarn l'affiche lui-même.";

void champs_json(EcrivainJson& e, const ActionRecap& a) {
  e("idee", a.idee);
  e("titre", a.titre);
  e("rangement", a.rangement);
  e("avis", a.avis);
  e("regle", a.regle);
  e("pistes", a.pistes);
}

void champs_json(EcrivainJson& e, const RecapSeance& r) {
  e("seance", r.seance);
  e("actions", r.actions);
  e("questions", r.questions);
  // The reason is flattened into two sibling keys taken from the same optional, so they are both
  // null or both set.
  e("sans_agent", r.sans_agent ? std::optional(r.sans_agent->message) : std::nullopt);
  e("sans_agent_code", r.sans_agent ? std::optional(r.sans_agent->code) : std::nullopt);
}

// The ideas are used twice: joined by line breaks as the message of the skills context, and
// through texte_carnet as the user message the model answers.
std::vector<MessageIa> messages_recap(const ContexteSeance& x) {
  std::string textes;
  for (std::size_t i = 0; i < x.carnet.size(); ++i) {
    if (i > 0) textes += '\n';
    textes += x.carnet[i].texte;
  }
  ContexteSkills skills;
  skills.moment.sorte = SorteMoment::Recap;
  skills.ecran.page = PageEcran::Recap;
  skills.message = textes;
  // A profile without a genre counts as not filled in.
  skills.profil_rempli = x.manga.profil && x.manga.profil->genre.has_value();
  skills.avec_memoire = true;
  return {composer_consigne_agent(skills, TACHE_RECAP), {"user", texte_carnet(x.manga, x.contexte, x.carnet)}};
}

tl::expected<RecapBrut, std::string> lire_recap_brut(std::string_view texte) {
  // Repeated keys are kept at this stage so that the record reader still sees them and can refuse
  // the reply, instead of one value silently replacing the other.
  auto valeur = json::lire_ordonne(texte, json::Doublons::GarderTous);
  if (!valeur) return tl::unexpected(std::move(valeur.error()));
  // An array or a bare string is valid JSON but stops here, whereas "{}" goes on and gives an
  // empty RecapBrut, which recap_seance relies on for an empty notebook.
  if (!valeur->is_object()) return tl::unexpected(std::string("un objet JSON est attendu"));
  static constexpr FormeEnregistrement forme{"RecapBrut", CHAMPS_RECAP, 0};
  RecapBrut brut;
  TRY(json::lire_enregistrement(*valeur, forme, [&](std::size_t rang, const JsonOrdonne& x) -> Lu {
    if (rang == 0) return json::lire_liste(x, brut.actions, lire_action);
    return json::lire_valeur(x, brut.questions);
  }));
  return brut;
}

// Matches ideas to actions by number, counted from 1. In a notebook of three ideas, an action
// numbered 7 is ignored, the first of two actions numbered 2 wins, and an action without `idee`
// keeps 0 and matches nothing. An idea with no action still gets its entry, with a cut title and
// the reserve.
RecapSeance construire_recap(const ContexteSeance& x, const RecapBrut& brut,
                             std::optional<RaisonSansAgent> sans_agent) {
  RecapSeance r;
  r.seance = x.seance;
  r.sans_agent = std::move(sans_agent);
  for (std::size_t i = 0; i < x.carnet.size(); ++i) {
    const std::uint64_t numero = i + 1;
    const ActionBrute* action = nullptr;
    for (const ActionBrute& a : brut.actions)
      if (a.idee == numero) {
        action = &a;
        break;
      }
    // The reference is valid for this turn of the loop only, since the next emplace_back may move
    // the vector's elements.
    ActionRecap& ar = r.actions.emplace_back();
    ar.idee = x.carnet[i];
    const auto titre = action ? texte_present(action->titre) : std::nullopt;
    ar.titre = titre ? *titre : couper_texte(ar.idee.texte, TITRE_COUPE);
    ar.rangement = rangement_propose(action, x.fiches);
    if (action) {
      ar.avis = texte_present(action->avis);
      ar.regle = texte_present(action->regle);
      ar.pistes = garder_textes(action->pistes, PISTES_MAX);
    }
  }
  r.questions = garder_textes(brut.questions, QUESTIONS_MAX);
  return r;
}

// An action titled "Le duel" with the avis "Bonne tension." and one question "Qui gagne ?" give "-
// Le duel : Bonne tension." then "? Qui gagne ?" on the next line, with no line break at the end.
std::string texte_historique_recap(const RecapSeance& r) {
  std::vector<std::string> lignes;
  for (const ActionRecap& a : r.actions) lignes.push_back("- " + a.titre + (a.avis ? " : " + *a.avis : ""));
  for (const auto& q : r.questions) lignes.push_back("? " + q);
  std::string s;
  for (std::size_t i = 0; i < lignes.size(); ++i) s += (i > 0 ? "\n" : "") + lignes[i];
  return s;
}

Resultat<RecapSeance> recap_seance(const EtatServeur& etat, std::int64_t manga_id, std::int64_t seance_id,
                                   std::string_view langue) {
  // The session is loaded before the agent is looked at, so a refusal of the session comes first
  // even when there is no chat object.
  const ContexteSeance x = TRY(charger_contexte_seance(etat.base, manga_id, seance_id));
  // The chain below sets exactly one of these two; sans_agent can still be set afterwards, when
  // the text turns out to be unreadable.
  std::optional<std::string> texte_modele;
  std::optional<RaisonSansAgent> sans_agent;
  const auto raison = [](const Erreur& e) {
    MessageErreur m = message_erreur(e);
    return RaisonSansAgent{std::string(m.code), std::move(m.message)};
  };
  if (x.carnet.empty()) {
    texte_modele = "{}";  // nothing to file: no model call
  } else if (!etat.agent) {
    sans_agent = raison(Erreur::cle_agent());
  } else if (auto reponse = etat.agent->discuter(TailleModele::Grand, messages_recap(x), langue)) {
    texte_modele = std::move(*reponse);
  } else {
    sans_agent = raison(reponse.error());
  }
  // Stays empty when there is no text or the text can't be read, and construire_recap then falls
  // back for each idea.
  RecapBrut brut;
  if (texte_modele) {
    if (auto lu = lire_recap_brut(*texte_modele))
      brut = std::move(*lu);
    else
      sans_agent = RaisonSansAgent{std::string(CODE_DE_TRAVERS), std::string(RECAP_DE_TRAVERS)};
  }
  RecapSeance recap = construire_recap(x, brut, std::move(sans_agent));
  // Tests the copy inside recap, because the local sans_agent has just been moved from. A fallback
  // or an empty notebook leaves no trace in the history.
  if (!recap.sans_agent && !recap.actions.empty())
    garder_echange(etat.base, manga_id, "recap", ecrire_texte_fixe(texte_fixe::RECAP_ECRAN),
                   ecrire_texte_fixe(texte_fixe::RECAP_DEMANDE, std::to_string(x.carnet.size())),
                   texte_historique_recap(recap));
  return recap;
}

}  // namespace zarn
