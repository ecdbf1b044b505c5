/*
 * Turns the stored answers of one chapter into a model request and the model's JSON reply into a
 * bounded list of remarks. chercher_trous drives it: it loads the chapter, refuses it if nothing
 * is answered, builds the system and user messages, then has the reply parsed. Parsing has two
 * stages, a strict reading into raw records and then a filter that trims each remark and fills in
 * a missing rule. The discussion history is written at the end, and only when at least one remark
 * was kept.
 */
#include "serveur/lectures/trous.hpp"

#include <algorithm>

#include "serveur/bible/discussions.hpp"
#include "serveur/bible/textes_fixes.hpp"
#include "serveur/communs/texte_borne.hpp"
#include "serveur/memoire/choix_skills.hpp"
#include "serveur/memoire/profil_texte.hpp"
#include "types/casse.hpp"
#include "types/enregistrement.hpp"
#include "types/json_direct.hpp"
#include "types/texte.hpp"

namespace zarn {

namespace {

using json::FormeEnregistrement;
using json::JsonOrdonne;
using json::Lu;

// Divided by the number of lessons in the group, so a chapter of four steps gives each 3000. Only
// answer lines are charged to it; the profile, the headings and the count of older answers come on
// top.
constexpr std::size_t BUDGET_CHAPITRE = 12000;
constexpr std::size_t COUPE_REPONSE = 400;
// Applies to each list separately, so a reply can yield up to eight remarks. The prompt announces
// the same limit to the model, and the two have to change together.
constexpr std::size_t REMARQUES_MAX = 4;

// The order matters: lire_remarque picks the target member from the position in this array, and
// lire_trous_bruts does the same with CHAMPS_TROUS.
constexpr std::array<std::string_view, 3> CHAMPS_REMARQUE{"etape", "texte", "regle"};
constexpr std::array<std::string_view, 2> CHAMPS_TROUS{"questions", "points"};

Lu lire_remarque(const JsonOrdonne& v, RemarqueBrute& r) {
  static constexpr FormeEnregistrement forme{"RemarqueBrute", CHAMPS_REMARQUE, 0};
  return json::lire_enregistrement(v, forme, [&](std::size_t rang, const JsonOrdonne& x) {
    return json::lire_valeur(x, rang == 0 ? r.etape : rang == 1 ? r.texte : r.regle);
  });
}

// The first four remarks of the list that keep a text, appended.
void retenir(const std::vector<RemarqueBrute>& brutes, GenreRemarque genre, const GroupeLecons& groupe,
             std::vector<Remarque>& retenues) {
  // Counts the remarks kept, not those read, so a blank one does not use up a place: with one
  // blank followed by five good ones, the first four good ones are kept.
  std::size_t prises = 0;
  for (const RemarqueBrute& b : brutes) {
    if (prises == REMARQUES_MAX) break;
    if (auto r = remarque_depuis_brute(b, genre, groupe)) {
      retenues.push_back(std::move(*r));
      ++prises;
    }
  }
}

}  // namespace

// The header's extern declaration gives this constant external linkage. The step name "entre
// crochets" is the lesson key that texte_trous prints in brackets, and remarque_depuis_brute needs
// that key to find a rule.
const std::string_view TACHE_TROUS =
    "# Ta réponse, maintenant — MODE HISTOIRE\n"
    "\n"
    "L'auteur avance dans un parcours guidé. Tu relis ses réponses pour UN chapitre et tu cherches\n"
    "les trous : ce qui manque, ce qui est flou, ce qui se contredit.\n"
    "Réponds uniquement par un objet JSON de cette forme, sans rien autour :\n"
    "\n"
    "{\"questions\":[\n"
    "   {\"etape\":\"le nom de l'étape concernée, tel qu'il est écrit entre crochets\",\n"
    "    \"texte\":\"UNE question courte, qui l'aide à préciser SA réponse\",\n"
    "    \"regle\":\"le nom de la règle et son explication en une phrase simple\"}\n"
    " ],\n"
    " \"points\":[\n"
    "   {\"etape\":\"le nom de l'étape concernée\",\n"
    "    \"texte\":\"un manque ou une contradiction, en une phrase, sans jugement\",\n"
    "    \"regle\":\"le nom de la règle et son explication en une phrase simple\"}\n"
    " ]}\n"
    "\n"
    "Contraintes : français, tutoiement, phrases courtes. Quatre questions au plus, quatre points au plus.\n"
    "Dans ce mode tu n'écris JAMAIS à la place de l'auteur : aucune piste, aucune proposition,\n"
    "aucun exemple de réponse, aucune reformulation de ses idées. Tu questionnes et tu signales, c'est tout.\n"
    "N'invente pas de problème : si tout tient, rends des listes vides. Cite ses mots tels quels si tu les reprends.";

// The order of these calls is the order of the members in the JSON, and an absent regle_de is
// written as null rather than left out.
void champs_json(EcrivainJson& e, const Remarque& r) {
  e("genre", r.genre);
  e("texte", r.texte);
  e("regle", r.regle);
  e("regle_de", r.regle_de);
}

std::string ecrire_remarques(const std::vector<Remarque>& remarques) {
  std::string s;
  ecrire_champ(s, "{\"remarques\":", remarques);
  s += '}';
  return s;
}

Resultat<ChapitreRelu> lire_chapitre_parcours(Connexion& c, std::int64_t manga_id, std::uint64_t numero) {
  // Checked before the database is read and before the subtraction below, where 0 would wrap
  // around to a huge index.
  if (numero < 1 || numero > GROUPES_LECONS.size()) return Echec(Erreur::introuvable());
  VueParcours vue = TRY(charger_parcours(c, manga_id));
  ChapitreRelu x;
  x.manga = std::move(vue.manga);
  // Points into the shared lesson table, so ChapitreRelu does not own the group and must not free
  // it.
  x.groupe = &GROUPES_LECONS[numero - 1];
  // If no chapter of the view has this number, etapes stays empty and chercher_trous treats the
  // chapter as unanswered.
  for (ChapitreParcours& ch : vue.chapitres)
    if (ch.numero == numero) x.etapes = std::move(ch.etapes);
  return x;
}

std::string texte_trous(const MangaLu& manga, const GroupeLecons& groupe, const std::vector<EtapeParcours>& etapes) {
  std::string s = texte_profil_manga(manga) + "\n\nChapitre " + std::to_string(groupe.numero) +
                  " du parcours : " + std::string(groupe.titre) + "\nMéthode suivie : " + std::string(groupe.methode) +
                  "\n";
  // Each step has its own share; none borrows what another left.
  const std::size_t par_etape = BUDGET_CHAPITRE / groupe.lecons.size();
  for (const Lecon& lecon : groupe.lecons) {
    s += "\n[" + std::string(lecon.cle) + "] " + std::string(lecon.titre) + "\nRègle : " + std::string(lecon.principe) +
         "\n";
    // The lessons lead and the stored steps are looked up by key, so a step that was never stored
    // gives the same line as one stored without answers.
    const auto etape = std::ranges::find(etapes, lecon.cle, &EtapeParcours::cle);
    if (etape == etapes.end() || etape->reponses.empty()) {
      s += "(l'auteur n'a pas encore répondu à cette étape)\n";
      continue;
    }
    TexteBorne borne{{}, 0, par_etape};
    std::size_t laissees = 0;
    // Answers are stored oldest first. Walking backwards spends the share on the newest, so the
    // older ones are those left out when it runs short.
    for (auto r = etape->reponses.rbegin(); r != etape->reponses.rend(); ++r) {
      std::string question;
      // A stored index may lie past the lesson's current questions; the answer is then written
      // without a question.
      if (r->question && *r->question < lecon.questions.size())
        question = " à « " + std::string(lecon.questions[*r->question]) + " »";
      // The loop goes on after a refused line, so that laissees counts the answers left out.
      if (!ajouter_ligne_bornee(borne,
                                "- L'auteur répond" + question + " : " + couper_texte(r->idee.texte, COUPE_REPONSE)))
        ++laissees;
    }
    s += borne.texte;
    if (laissees > 0) s += "(… et " + std::to_string(laissees) + " réponse(s) plus ancienne(s))\n";
  }
  return s;
}

std::optional<Remarque> remarque_depuis_brute(const RemarqueBrute& brute, GenreRemarque genre,
                                              const GroupeLecons& groupe) {
  const auto texte = retirer_blancs_unicode(brute.texte);
  if (texte.empty()) return std::nullopt;
  Remarque r{genre, std::string(texte), std::string(retirer_blancs_unicode(brute.regle)), std::nullopt};
  // A rule in the model's own words is kept even when the step is wrong or missing; the step only
  // serves to fill an empty rule.
  if (r.regle.empty()) {
    const auto lecon = lecon_par_cle(retirer_blancs_unicode(brute.etape));
    // The key lookup covers other chapters too, hence this test: "heros.desir" named in chapter 2
    // gets that chapter's method, not a rule the author has not been working on there.
    if (lecon && lecon->groupe.numero == groupe.numero) {
      r.regle = std::string(lecon->lecon.titre) + " : " + std::string(lecon->lecon.principe);
      r.regle_de = std::string(lecon->lecon.cle);
    } else {
      r.regle = std::string(groupe.methode);
      r.regle_de = std::string(REGLE_DE_LA_METHODE);
    }
  }
  return r;
}

Resultat<std::vector<Remarque>> lire_trous_bruts(std::string_view reponse, const GroupeLecons& groupe) {
  const auto illisible = [] { return Echec(Erreur::agent("réponse illisible")); };
  // Duplicates are kept so that the record reader can see and refuse a list given twice, instead
  // of one copy silently replacing the other.
  const auto valeur = json::lire_ordonne(reponse, json::Doublons::GarderTous);
  if (!valeur) return illisible();
  static constexpr FormeEnregistrement forme{"TrousBruts", CHAMPS_TROUS, 0};
  TrousBruts bruts;
  const auto lu = json::lire_enregistrement(*valeur, forme, [&](std::size_t rang, const JsonOrdonne& x) {
    return json::lire_liste(x, rang == 0 ? bruts.questions : bruts.points, lire_remarque);
  });
  // One malformed remark refuses the whole reply, while a blank text only drops its own remark
  // later on.
  if (!lu) return illisible();
  std::vector<Remarque> retenues;
  // The order of these two calls is the order of the result, and so also that of the lines in the
  // history.
  retenir(bruts.points, GenreRemarque::Point, groupe, retenues);
  retenir(bruts.questions, GenreRemarque::Question, groupe, retenues);
  return retenues;
}

Resultat<std::vector<Remarque>> chercher_trous(const EtatServeur& etat, std::int64_t manga_id, std::uint64_t numero,
                                               std::string_view langue) {
  // Only the read happens inside avec_base; the model call comes after it, so the connection is
  // not held while waiting for a reply.
  const ChapitreRelu x =
      TRY(avec_base(etat.base, [&](Connexion& c) { return lire_chapitre_parcours(c, manga_id, numero); }));
  // Also true for an empty list of steps, so a chapter without any step is refused in the same
  // way.
  if (std::ranges::all_of(x.etapes, [](const EtapeParcours& e) { return e.reponses.empty(); }))
    return Echec(Erreur::refuse(RIEN_A_RELIRE,
                                "Je n'ai encore rien à relire ici. Réponds d'abord à une question de ce chapitre."));
  if (!etat.agent) return Echec(Erreur::cle_agent());

  ContexteSkills skills;
  skills.moment = Moment{SorteMoment::Histoire, x.groupe->numero};
  skills.ecran.page = PageEcran::Histoire;
  // A profile without a genre counts as not filled, which withholds the "genres-manga" bonus in
  // the choice of skills.
  skills.profil_rempli = x.manga.profil && x.manga.profil->genre.has_value();
  skills.avec_memoire = true;
  const std::vector<MessageIa> messages{composer_consigne_agent(skills, TACHE_TROUS),
                                        {"user", texte_trous(x.manga, *x.groupe, x.etapes)}};
  const auto reponse = TRY(etat.agent->discuter(TailleModele::Petit, messages, langue));
  auto remarques = TRY(lire_trous_bruts(reponse, *x.groupe));
  if (!remarques.empty()) {
    std::string lignes;
    for (const Remarque& r : remarques) lignes += (lignes.empty() ? "- " : "\n- ") + r.texte;
    garder_echange(etat.base, manga_id, "trous", ecrire_texte_fixe(texte_fixe::TROUS_ECRAN, std::to_string(numero)),
                   ecrire_texte_fixe(texte_fixe::TROUS_DEMANDE), lignes);
  }
  return remarques;
}

}  // namespace zarn
