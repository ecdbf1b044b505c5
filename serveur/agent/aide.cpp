/*
 * Answers a help question with the small model and splits the reply into prose for the author and
 * proposals for the bible. demande_aide_depuis_json checks the request; demander_aide then reads
 * the database inside one avec_base call, builds the prompt with messages_aide and calls the model
 * outside that block. With an open manga, a second avec_base call files the proposals and the
 * exchange is kept; without one, nothing is stored. messages_aide takes the last exchange as the
 * question, so the list must be checked for emptiness before it is called.
 */
#include "serveur/agent/aide.hpp"

#include <algorithm>

#include "noyau/base/ligne.hpp"
#include "serveur/agent/demande.hpp"
#include "serveur/agent/echange.hpp"
#include "serveur/agent/lecture_ecran.hpp"
#include "serveur/bible/discussions.hpp"
#include "serveur/bible/propositions.hpp"
#include "serveur/ia/presentation.hpp"
#include "serveur/lectures/relecture.hpp"
#include "serveur/memoire/choix_skills.hpp"
#include "serveur/memoire/memoire_agent.hpp"
#include "serveur/memoire/profil_texte.hpp"
#include "types/casse.hpp"
#include "types/json_champs.hpp"
#include "types/texte.hpp"

namespace zarn::agent {

// demander_aide hands the reply both to texte_reponse_ia and to lire_relecture, so a key renamed
// in this JSON shape has to be followed by those readers. The prompt sends the author to his manga
// for actions because this path runs none.
const std::string_view TACHE_AIDE =
    "# Ta réponse, maintenant — AIDE DE L'AGENT\n"
    "\n"
    "L'auteur te parle depuis un écran de Zarn, décrit plus bas dans « Écran de l'auteur ».\n"
    "Quand il dit « ça », « cette fiche », « ici », « cette étape », c'est de cet écran qu'il parle.\n"
    "Réponds uniquement par un objet JSON de cette forme, sans rien autour :\n"
    "\n"
    "{\"texte\":\"ta réponse\",\n"
    " \"faits\":[{\"classe\":\"personnages, monde, pouvoirs, chronologie ou regles\",\n"
    "           \"texte\":\"un fait de son histoire, dans ses mots\",\"source\":\"son origine, telle qu'écrite entre "
    "crochets\"}],\n"
    " \"contradictions\":[{\"classe\":\"…\",\"texte\":\"ce qui se contredit, en une phrase\",\"source\":\"les deux "
    "origines\"}]}\n"
    "\n"
    "Contraintes : français, tutoiement, mots simples, DEUX phrases au plus (cinq s'il demande une\n"
    "explication), pas de markdown lourd, pas de blabla. Une seule question au plus, et seulement à la\n"
    "fin. S'il te demande de FAIRE quelque chose (créer une partie, ranger…) : ici aucun manga n'est\n"
    "ouvert, dis-lui en une phrase d'ouvrir son manga, où tu peux agir tout de suite.\n"
    "Tu ne réécris pas ses idées à sa place : tu expliques, tu proposes, tu montres où regarder.\n"
    "Quand tu t'appuies sur ce que l'auteur a écrit, cite l'origine entre crochets, telle qu'elle est\n"
    "donnée (« [fiche Rin] », « [chapitre 12] »). Si la mémoire ne contient rien sur sa question,\n"
    "dis-le simplement (« Je ne trouve rien là-dessus dans ton manga. ») : n'invente jamais un fait\n"
    "de son histoire. Si tu ne sais pas, dis-le.\n"
    "`faits` et `contradictions` sont facultatifs et rares : seulement un fait clair, déjà écrit par\n"
    "l'auteur, que la Bible n'a pas encore, ou deux passages qui se contredisent vraiment.\n"
    "Ce ne sont que des propositions : l'auteur dira oui ou non. Sinon, laisse ces listes vides.";

namespace {

// Counts only turns that have text: blank ones are skipped without using up a place.
constexpr std::size_t TOURS_AIDE = 20;

// A `de_l_auteur` that is not a boolean refuses the turn instead of leaving the default of true,
// which would pass an answer of the agent off as the author's words.
tl::expected<EchangeAide, std::string> lire_echange(const json::Json& valeur) {
  json::Champs champs(valeur);
  EchangeAide e;
  if (const json::Json* auteur = champs.requis("de_l_auteur")) {
    if (auteur->is_boolean())
      e.de_l_auteur = auteur->get<bool>();
    else
      champs.refuser("« de_l_auteur » doit être vrai ou faux");
  }
  e.texte = champs.texte("texte");
  return champs.fin(std::move(e));
}

// `projet` stays empty when the request names no manga; `sorte` stays Indeterminee unless the
// screen is a sheet whose row was found.
struct LuAide {
  std::optional<ProjetAide> projet;
  SorteFicheEcran sorte = SorteFicheEcran::Indeterminee;
};

Resultat<LuAide> contexte_aide(Connexion& c, const DemandeAide& d, const Ecran& ecran, std::string_view question) {
  LuAide lu;
  if (ecran.page == PageEcran::Fiche) {
    // A sheet that no longer exists leaves the kind undetermined: it only tunes the skills.
    auto& st = c.preparer("SELECT genre = 'personnage' FROM fiche WHERE id = ?1");
    const RemiseAZero raz(st);
    st.bind(1, ecran.fiche_id);
    if (st.executeStep())
      lu.sorte = TRY(lire_ligne_seule<bool>(st)) ? SorteFicheEcran::Personnage : SorteFicheEcran::Univers;
  }
  // Without a manga the profile and the memory are both left out of the prompt, and the answer
  // rests on the screen and the conversation.
  if (d.manga_id) {
    ProjetAide p;
    p.manga = TRY(lire_manga(c, *d.manga_id));
    p.memoire = TRY(memoire_agent(c, *d.manga_id, d.lieu, question, d.place));
    lu.projet = std::move(p);
  }
  return lu;
}

}  // namespace

tl::expected<DemandeAide, std::string> demande_aide_depuis_json(const json::Json& corps) {
  json::Champs champs(corps);
  DemandeAide d;
  d.manga_id = champs.entier_optionnel<std::int64_t>("manga_id");
  d.ecran = champs.texte_ou("ecran");
  d.place = champ_place(champs);
  d.lieu = champs.texte("lieu");
  d.langue = champs.texte_ou("langue");
  if (const json::Json* echanges = champs.requis("echanges")) {
    if (!echanges->is_array()) {
      champs.refuser("« echanges » doit être une liste");
    } else {
      for (const auto& e : *echanges) {
        auto lu = lire_echange(e);
        if (!lu) {
          champs.refuser("« echanges » : " + lu.error());
          // The first bad turn refuses the request, so the turns after it are not read and the
          // author gets one message about the list.
          break;
        }
        d.echanges.push_back(std::move(*lu));
      }
    }
  }
  return champs.fin(std::move(d));
}

// `echanges` must not be empty, since back() on an empty vector is undefined; demander_aide checks
// this first. The result is the system message followed by the kept turns, the question being the
// last of them.
std::vector<MessageIa> messages_aide(const DemandeAide& d, const Ecran& ecran,
                                     const std::optional<ProjetAide>& projet) {
  const std::string& question = d.echanges.back().texte;
  ContexteSkills skills;
  skills.moment.sorte = SorteMoment::Libre;
  skills.ecran = ecran;
  skills.message = question;
  // True only when there is a project, it has a profile and that profile has a genre; a profile
  // without a genre counts as not filled in.
  skills.profil_rempli = projet && projet->manga.profil && projet->manga.profil->genre.has_value();
  skills.avec_memoire = projet.has_value();
  MessageIa systeme = composer_consigne_agent(skills, TACHE_AIDE);
  systeme.content += "\n\nÉcran de l'auteur (le lieu) :\n" + couper_texte(d.lieu, 2000) + "\n";
  if (projet)
    systeme.content += "\n" + texte_profil_manga(projet->manga) +
                       "\n\nCe que tu sais du manga (le plus utile d'abord) :\n" + projet->memoire;
  if (auto ligne = consigne_langue_reponse(d.langue)) systeme.content += "\n\n" + std::string(*ligne) + "\n";

  // Pointers into d.echanges, which outlives this function's work, so the turns are copied only
  // once, into the messages.
  std::vector<const EchangeAide*> pris;
  // Walks from the newest turn back, so that the limit drops the oldest: of 25 turns with text,
  // turns 6 to 25 are kept.
  for (auto it = d.echanges.rbegin(); it != d.echanges.rend() && pris.size() < TOURS_AIDE; ++it)
    if (!retirer_blancs_unicode(it->texte).empty()) pris.push_back(&*it);
  std::reverse(pris.begin(), pris.end());
  // The turns sent have to open on the author, and the cut above can land on an answer. With 25
  // alternating turns begun by the author, turn 6 is the agent's: it is dropped and turns 7 to 25
  // are sent, 19 messages. If no kept turn is the author's, only the system message remains.
  auto premier = std::find_if(pris.begin(), pris.end(), [](const EchangeAide* e) { return e->de_l_auteur; });
  std::vector<MessageIa> messages{std::move(systeme)};
  for (auto it = premier; it != pris.end(); ++it)
    messages.push_back({(*it)->de_l_auteur ? "user" : "assistant", std::string(retirer_blancs_unicode((*it)->texte))});
  return messages;
}

// The two refusals come before any read or model call, the missing agent first: without one, even
// an empty question gets the key error.
Resultat<TexteProposes> demander_aide(const EtatServeur& etat, const DemandeAide& d) {
  if (!etat.agent || !etat.agent->disponible()) return Echec(Erreur::cle_agent());
  if (d.echanges.empty() || retirer_blancs_unicode(d.echanges.back().texte).empty())
    return Echec(Erreur::refuse("Écris d'abord ta question."));
  const std::string& question = d.echanges.back().texte;
  Ecran ecran = lire_ecran(d.ecran);
  const LuAide lu = TRY(avec_base(etat.base, [&](Connexion& c) { return contexte_aide(c, d, ecran, question); }));
  // The route gives the page, but the kind of sheet is known only from its row, so it is filled in
  // after the read and before the prompt is composed.
  if (ecran.page == PageEcran::Fiche) ecran.sorte_fiche = lu.sorte;
  const auto messages = messages_aide(d, ecran, lu.projet);
  // The prose is read out of one JSON object; prose the model wrote around it is not for the author.
  const std::string reponse =
      TRY(etat.agent->discuter(TailleModele::Petit, messages, d.langue.empty() ? "fr" : d.langue));
  // A reply with no readable prose ends the call here, before any proposal or exchange is written.
  std::string texte = TRY(texte_reponse_ia(reponse));
  std::uint64_t proposes = 0;
  if (d.manga_id) {
    // Reads the raw reply and not `texte`, because the facts and contradictions sit beside the
    // prose in the JSON object.
    const auto propositions = lire_relecture(reponse);
    // With no proposal the second database call is skipped and `proposes` stays at 0.
    if (!propositions.empty())
      proposes = TRY(avec_base(etat.base, [&](Connexion& c) { return proposer_fait(c, *d.manga_id, propositions); }));
    garder_echange(etat.base, *d.manga_id, "aide", premiere_ligne(d.lieu), question, texte);
  }
  return TexteProposes{std::move(texte), proposes};
}

}  // namespace zarn::agent
