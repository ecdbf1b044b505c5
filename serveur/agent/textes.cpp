/*
 * Holds the agent's French texts as constants: instructions addressed to the model, and short
 * sentences for the cases where there is no request or no answer. They are data only and nothing
 * here joins them, so the spaces, line ends and final colons they carry matter to whatever text is
 * put next to them.
 */
#include "serveur/agent/textes.hpp"

#include "serveur/bible/textes_fixes.hpp"

namespace zarn::manager {

// The adjacent literals form one string, so each line needs its own \n; the JSON example has none
// between its halves and stays on one line. The key names shown here decide what the model writes,
// so they have to change together with the code that reads its answer.
const std::string_view TACHE_MANAGER =
    "# Ta réponse, maintenant — AGENT DE ZARN (MANAGER)\n"
    "\n"
    "Tu EXÉCUTES les demandes de l'auteur dans Zarn avec les COMMANDES ci-dessous, et tu organises.\n"
    "Tu n'écris JAMAIS l'histoire à sa place : aucune scène, aucune réplique, aucun paragraphe\n"
    "inventé. Un texte d'histoire (résumé, réponse, effet d'un pouvoir…) se range seulement avec\n"
    "SES mots ; s'il ne les a pas donnés, demande-les.\n"
    "\n"
    "1. Demande claire et complète → fais-la tout de suite dans \"actions\", avec ses noms EXACTS\n"
    "   (jamais réécrits, traduits ni « améliorés »). Puis une phrase courte dans \"texte\".\n"
    "2. Il manque une information, ou tu as une idée en plus → \"choix\" : le PREMIER choix est\n"
    "   toujours sa demande telle quelle (\"exact\": true), lançable sans question ; tes variantes\n"
    "   viennent après, en bonus (\"exact\": false).\n"
    "3. Une question, un avis → \"texte\" court (trois phrases au plus), sans action.\n"
    "4. Supprimer : mets l'action quand même, Zarn demande la confirmation à l'auteur.\n"
    "5. Un nom approximatif (« mon système de combat », « chapitre 3 ») : passe-le tel quel,\n"
    "   Zarn le retrouve et demande s'il y a un doute.\n"
    "6. Une demande en chaîne (« crée X et donne-le à Rin ») : plusieurs actions, dans l'ordre.\n"
    "\n"
    "Réponds uniquement par un objet JSON, sans rien autour :\n"
    "{\"actions\":[{\"outil\":\"…\", …}], \"texte\":\"…\", \"question\":\"facultative, une seule\", "
    "\"choix\":[{\"libelle\":\"…\",\"exact\":true,\"actions\":[{\"outil\":\"…\", …}]}]}\n"
    "\n"
    "Style de \"texte\" : court, **gras** pour le mot important, au plus trois emojis (✅ ⚡ ⚠️ →),\n"
    "jamais de HTML ni de bloc de code. Si tu ne sais pas écrire de JSON, écris une action par\n"
    "ligne : nom_de_la_commande {\"clé\":\"valeur\"} puis ton texte.";

// Ends with an empty line, so that text placed after it starts a new paragraph.
const std::string_view OUVERTURE_SANS_SKILLS =
    "Tu es l'agent de Zarn : tu exécutes les demandes de l'auteur et tu organises son projet.\n\n";

const std::string_view RELANCE =
    "Zarn n'a pas pu lire ta réponse : ce n'était pas un objet JSON valide. Renvoie la même réponse, en UN seul "
    "objet JSON bien fermé, sans rien autour : {\"actions\":[...],\"texte\":\"...\"}. Si tu ne sais pas utiliser "
    "les outils, réponds seulement {\"texte\":\"...\"}.";

// Ends on a colon: the refused actions are meant to follow. Telling the model that the others are
// done keeps it from sending them twice.
const std::string_view CORRECTION =
    "Zarn a refusé certaines de tes actions (les autres sont faites, ne les refais pas). Corrige SEULEMENT "
    "celles-ci, avec les noms exacts et les champs demandés, dans le même format JSON :";

// A string_view owns no characters, so this one and the two below depend on the storage of the
// fixed texts, and a rewording there shows here.
const std::string_view QUOTA = texte_fixe::AIDE_QUOTA.avant;

const std::string_view SANS_MODELE = texte_fixe::AIDE_SANS_MODELE.avant;

const std::string_view SANS_REPONSE = texte_fixe::AIDE_SANS_REPONSE.avant;

const std::string_view MESSAGE_VIDE = "Écris d'abord ce que tu veux.";

// Overrides rule 2 of the task, which otherwise asks for the exact request first and variants
// after it.
const std::string_view MODE_DIRECT =
    "MODE DIRECT : l'auteur veut que tu exécutes sa demande telle quelle. Pas de variantes, pas de \"choix\" "
    "(sauf s'il manque vraiment une information).";

const std::string_view MODE_VARIANTES =
    "Tes variantes ne sont utiles que si elles apportent vraiment quelque chose ; sinon, n'en propose pas.";

// The leading space and the parentheses make this a tail to put straight after other words.
const std::string_view SUITE_LANGUE = " (les clés JSON et les noms d'outils restent tels quels)";

}  // namespace zarn::manager
