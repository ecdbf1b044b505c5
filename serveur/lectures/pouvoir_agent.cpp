/*
 * Answers the author's message about the manga's power systems and turns the model's reply into
 * stored proposals. demander_agent_pouvoir loads the context, builds the two messages from it,
 * calls the large model, then reads the reply against the state loaded before the call. The
 * reading is tolerant: odd entries are skipped, and plain prose is accepted as an answer without
 * proposals. Nothing is stored until the whole reply has been read.
 */
#include "serveur/lectures/pouvoir_agent.hpp"

#include <algorithm>

#include "serveur/memoire/choix_skills.hpp"
#include "serveur/memoire/memoire_agent.hpp"
#include "serveur/memoire/profil_texte.hpp"
#include "serveur/pouvoir/chargement.hpp"
#include "serveur/pouvoir/propositions.hpp"
#include "types/casse.hpp"
#include "types/json_direct.hpp"
#include "types/pouvoir/corps.hpp"
#include "types/pouvoir/prompt.hpp"
#include "types/texte.hpp"

namespace zarn {

namespace {

constexpr std::size_t BUDGET_SECTION = 6000;
constexpr std::size_t MEMOIRE_MAX = 3000;
constexpr std::size_t ETAPE_MAX = 40;
constexpr std::size_t PROSE_MAX = 1500;

// Stands in for a blank message, both when the memory is gathered and in the prompt.
constexpr std::string_view MESSAGE_PAR_DEFAUT = "Aide-moi à avancer sur mon système de pouvoir.";
constexpr std::string_view LIEU_AGENT = "Mode Système de pouvoir";
constexpr std::string_view SANS_SYSTEME = "Aucun système de pouvoir pour l'instant : la vision est à découvrir.";

// The reader below looks up the keys named in this text: texte, question, propositions, and in
// each proposal sorte, systeme, nom and texte. Renaming one here without changing the reader would
// make that part of the reply count as absent.
constexpr std::string_view TACHE =
    "# Ta réponse, maintenant — AGENT DU MODE SYSTÈME DE POUVOIR\n"
    "\n"
    "Tu aides l'auteur à construire SON système de pouvoir (ou SES systèmes : magie et pouvoir peuvent\n"
    "être la même chose, deux choses distinctes, ou plusieurs).\n"
    "Tu ENCADRES et tu CO-CRÉES, tu ne décides JAMAIS :\n"
    "- tu poses UNE question à la fois, simple, pour comprendre sa vision ;\n"
    "- tu reformules sa vision en une phrase quand c'est utile (proposition « reformulation ») ;\n"
    "- tu signales doucement un point à vérifier (sans coût, sans limite, montée sans raison, règle\n"
    "  contredite), en partant de la liste « Points à vérifier » ;\n"
    "- tu PROPOSES des limites, des coûts, des contre-pouvoirs, des paliers, des règles ou le schéma\n"
    "  qui représente le mieux son idée : l'auteur accepte ou refuse chacune ;\n"
    "- tu n'INVENTES JAMAIS un pouvoir, une technique ni un personnage. S'il n'a encore aucun pouvoir,\n"
    "  pose-lui une question (« quel est le premier pouvoir, et à qui est-il ? »). Tu peux seulement\n"
    "  l'aider à compléter limites, coût ou faiblesse d'un pouvoir QU'IL a déjà écrit ;\n"
    "Pars de ce qu'il a déjà (3e loi : approfondir avant d'ajouter). Ne durcis pas un\n"
    "système qu'il veut doux. Un coût lié au thème ou à la faiblesse d'un personnage vaut mieux qu'un\n"
    "coût gratuit. Phrases courtes, mots simples : l'auteur est débutant et a besoin d'être guidé.\n"
    "\n"
    "Réponds uniquement par un objet JSON, sans rien autour :\n"
    "{\"texte\":\"2 ou 3 phrases\",\"question\":\"une seule, facultative\",\n"
    " \"propositions\":[{\"sorte\":\"limite|cout|contre|regle|branche|palier|schema|reformulation\",\n"
    "   \"systeme\":\"le nom du système concerné\",\"nom\":\"court, pour technique/branche/palier\","
    "\"texte\":\"la proposition\"}]}\n"
    "4 propositions au plus, souvent 1 ou 2. Pour « schema », le texte est l'un de : flux, roue,\n"
    "paliers, balance, puissance. Écris dans la langue de l'auteur.";

// The position of a key is the rank that lire_valeur switches on: message 0, etape 1, systeme_id
// 2. Inserting a key in the middle shifts the ranks after it.
constexpr std::array<std::string_view, 3> CHAMPS_DEMANDE{"message", "etape", "systeme_id"};
constexpr json::FormeEnregistrement FORME_DEMANDE{"DemandePouvoir", CHAMPS_DEMANDE, 0};

using json::JsonOrdonne;

// The trimmed text of the key when it is a string holding more than white space.
std::optional<std::string> lire_texte_cle(const JsonOrdonne& objet, std::string_view cle_lue) {
  const auto it = objet.find(cle_lue);
  // A number, a null or an object under the key is treated as absent, not as an error.
  if (it == objet.end() || !it->is_string()) return std::nullopt;
  const auto texte = retirer_blancs_unicode(it->get_ref<const std::string&>());
  if (texte.empty()) return std::nullopt;
  return std::string(texte);
}

// Finds the system a proposal is about by its folded name. Exact matches are tried over the whole
// list before partial ones: with "Magie" and "Magie noire", the name "Magie noire" gets the
// second, although it also contains the first. In each pass the earliest system wins. With no
// match the default is used, then the only system if there is just one; otherwise the proposal has
// no system.
std::optional<std::int64_t> systeme_nomme(const EtatPouvoir& etat, const std::optional<std::string>& nom,
                                          std::optional<std::int64_t> defaut) {
  if (nom) {
    const auto cherche = plier_texte(*nom);
    std::vector<std::string> plies;
    for (const auto& s : etat.systemes) plies.push_back(plier_texte(s.nom));
    for (std::size_t i = 0; i < plies.size(); ++i)
      if (plies[i] == cherche) return etat.systemes[i].id;
    // A name may contain the other in either direction. Systems whose folded name is empty are
    // left out, because an empty string is found in any text and would match everything.
    for (std::size_t i = 0; i < plies.size(); ++i)
      if (!plies[i].empty() &&
          (plies[i].find(cherche) != std::string::npos || cherche.find(plies[i]) != std::string::npos))
        return etat.systemes[i].id;
  }
  if (defaut) return defaut;
  if (etat.systemes.size() == 1) return etat.systemes.front().id;
  return std::nullopt;
}

// The next object of the array from `i` with a non-blank text, read as a proposal.
std::optional<PropositionPouvoir> lire_proposition_agent(const JsonOrdonne& liste, std::size_t& i,
                                                         const EtatPouvoir& etat, std::optional<std::int64_t> defaut) {
  for (; i < liste.size(); ++i) {
    const auto& e = liste[i];
    if (!e.is_object()) continue;
    auto texte = lire_texte_cle(e, "texte");
    if (!texte) continue;
    // The index belongs to the caller: moving it past this element before returning makes the next
    // call resume after it. Without this step the same proposal would be read again.
    ++i;
    PropositionPouvoir p;
    p.systeme_id = systeme_nomme(etat, lire_texte_cle(e, "systeme"), defaut);
    // Folding and the underscores bring the model's spelling closer to a fixed key. A missing kind
    // is passed on as an empty string and does not drop the proposal.
    auto sorte = plier_texte(lire_texte_cle(e, "sorte").value_or(""));
    std::replace(sorte.begin(), sorte.end(), ' ', '_');
    p.sorte = lire_sorte_proposition(sorte);
    p.nom = lire_texte_cle(e, "nom").value_or("");
    p.texte = std::move(*texte);
    return p;
  }
  return std::nullopt;
}

}  // namespace

const std::string_view TACHE_AGENT_POUVOIR = TACHE;

// The default case serves rank 2, the last key of CHAMPS_DEMANDE; a fourth key would need a case
// of its own.
json::Lu lire_valeur(const JsonOrdonne& valeur, DemandePouvoir& d) {
  return json::lire_enregistrement(valeur, FORME_DEMANDE, [&](std::size_t rang, const JsonOrdonne& v) -> json::Lu {
    switch (rang) {
      case 0: return json::lire_valeur(v, d.message);
      case 1: return json::lire_valeur(v, d.etape);
      default: return json::lire_valeur(v, d.systeme_id);
    }
  });
}

void champs_json(EcrivainJson& e, const ReponseAgentPouvoir& r) {
  e("texte", r.texte);
  e("question", r.question);
  e("propositions", r.propositions);
}

// The one place where the blank message is replaced, so that the memory search and the prompt work
// on the same text.
std::string message_agent_pouvoir(const DemandePouvoir& demande) {
  const auto rogne = retirer_blancs_unicode(demande.message);
  return std::string(rogne.empty() ? MESSAGE_PAR_DEFAUT : rogne);
}

Resultat<ContexteAgentPouvoir> charger_contexte_agent_pouvoir(Connexion& c, std::int64_t manga_id,
                                                              const DemandePouvoir& demande) {
  // Braces evaluate from left to right, so a missing manga ends the load before its power state is
  // read.
  ContexteAgentPouvoir contexte{TRY(lire_manga(c, manga_id)), TRY(charger_etat_pouvoir(c, manga_id)), {}};
  // The prompt has the power section already: the memory leaves it out and keeps its 3000
  // characters for the rest of the manga.
  contexte.memoire = TRY(
      memoire_agent(c, manga_id, LIEU_AGENT, message_agent_pouvoir(demande), std::nullopt, PouvoirsEnMemoire::Omis));
  return contexte;
}

// Puts lasting knowledge in the system message (task, profile, systems, then memory) and what
// concerns this request in the user message, where bracketed tags come before the author's words.
std::vector<MessageIa> messages_agent_pouvoir(const ContexteAgentPouvoir& x, const DemandePouvoir& d) {
  const std::string message = message_agent_pouvoir(d);
  const bool profil_rempli = x.manga.profil && x.manga.profil->genre.has_value();
  Ecran ecran;
  ecran.page = PageEcran::Pouvoir;
  const ContexteSkills skills{Moment{SorteMoment::Libre, 0}, ecran, message, profil_rempli, true};
  auto systeme = composer_consigne_agent(skills, TACHE);
  // A reference into systeme: everything must be appended through it before systeme is moved into
  // the result.
  auto& s = systeme.content;
  s += "\n\n" + texte_profil_manga(x.manga) + "\n\n";
  const auto lignes = section_systemes_pouvoir(x.etat, BUDGET_SECTION);
  for (const auto& l : lignes) s += l + "\n";
  if (lignes.empty()) s += std::string(SANS_SYSTEME) + "\n";
  s += "\n## Ce que tu sais du reste du manga\n" + couper_texte(x.memoire, MEMOIRE_MAX) + "\n";

  std::string utilisateur;
  // An id that is not among the loaded systems adds no tag and does not fail the request.
  if (d.systeme_id) {
    const auto it = std::find_if(x.etat.systemes.begin(), x.etat.systemes.end(),
                                 [&](const Systeme& sys) { return sys.id == *d.systeme_id; });
    if (it != x.etat.systemes.end()) utilisateur += "[Système regardé : " + it->nom + "] ";
  }
  // The step is free text from the request, so it is trimmed and cut to 40 characters. With both
  // tags the message reads "[Système regardé : Flux] [Étape du parcours : coûts] Que faire ?".
  if (const auto etape = retirer_blancs_unicode(d.etape); !etape.empty())
    utilisateur += "[Étape du parcours : " + std::string(premiers_caracteres(etape, ETAPE_MAX)) + "] ";
  utilisateur += message;
  return {std::move(systeme), {"user", std::move(utilisateur)}};
}

Resultat<ReponseAgentPouvoir> lire_reponse_agent_pouvoir(std::string_view reponse, const EtatPouvoir& etat,
                                                         std::optional<std::int64_t> defaut) {
  const auto texte = retirer_blancs_unicode(reponse);
  std::string_view candidat = texte;
  const auto debut = texte.find('{');
  const auto fin = texte.rfind('}');
  // Drops whatever surrounds the object: from `Voici {"texte":"a"} fin` only `{"texte":"a"}` is
  // parsed. The order test guards the length computation: in "}{" the last closing brace comes
  // before the first opening one, and the whole text is kept.
  if (debut != std::string_view::npos && fin != std::string_view::npos && debut < fin)
    candidat = texte.substr(debut, fin - debut + 1);
  auto valeur = json::lire_ordonne(candidat, json::Doublons::GarderDernier);
  if (!valeur || !valeur->is_object()) {
    // Text that does not open with a brace passes as prose, even when a braced part inside it
    // could not be parsed. Text that does open with one is taken for a damaged object and refused,
    // so raw JSON is not handed back as an answer.
    if (!texte.empty() && !texte.starts_with('{'))
      return ReponseAgentPouvoir{std::string(premiers_caracteres(texte, PROSE_MAX)), std::nullopt, {}};
    return Echec(Erreur::agent("réponse illisible"));
  }
  ReponseAgentPouvoir lue;
  if (const auto liste = valeur->find("propositions"); liste != valeur->end() && liste->is_array()) {
    std::size_t i = 0;
    // The limit counts proposals actually read, so skipped entries take no place: if the first two
    // of six lack a text, the other four are still kept. The index i carries the position from one
    // call to the next.
    while (lue.propositions.size() < PROPOSITIONS_PAR_APPEL)
      if (auto p = lire_proposition_agent(*liste, i, etat, defaut))
        lue.propositions.push_back(std::move(*p));
      else
        break;
  }
  auto t = lire_texte_cle(*valeur, "texte");
  lue.question = lire_texte_cle(*valeur, "question");
  // One of the three parts is enough. A reply with only a question succeeds with an empty texte.
  if (!t && lue.propositions.empty() && !lue.question) return Echec(Erreur::agent("réponse vide"));
  lue.texte = t.value_or("");
  return lue;
}

Resultat<ReponseAgentPouvoir> demander_agent_pouvoir(const BasePartagee& base, const Discussion& discussion,
                                                     std::int64_t manga_id, const DemandePouvoir& demande,
                                                     std::string_view langue) {
  const auto contexte =
      TRY(avec_base(base, [&](Connexion& c) { return charger_contexte_agent_pouvoir(c, manga_id, demande); }));
  const auto messages = messages_agent_pouvoir(contexte, demande);
  const auto texte = TRY(discussion.discuter(TailleModele::Grand, messages, langue));
  // Names are matched against the state the prompt was built from, not against a fresh one.
  auto reponse = TRY(lire_reponse_agent_pouvoir(texte, contexte.etat, demande.systeme_id));
  // The list returned by the storing step replaces the one just read, so the caller receives the
  // proposals as stored.
  reponse.propositions =
      TRY(avec_base(base, [&](Connexion& c) { return enregistrer_propositions(c, manga_id, reponse.propositions); }));
  return reponse;
}

}  // namespace zarn
