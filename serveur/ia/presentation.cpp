/*
 * Rewrites the first system message of a conversation before handing the call to an inner chat
 * object. The fixed presentation goes before the existing text and the language line after it,
 * each only if that text does not already hold it. The caller's messages are never modified: the
 * work is done on a copy. A conversation without a system message goes through unchanged.
 */
#include "serveur/ia/presentation.hpp"

#include <algorithm>
#include <string>

namespace zarn {

const std::string_view PRESENTATION_ASSISTANT =
    "## Qui tu es dans Zarn\n"
    "Zarn est le logiciel avec lequel un auteur écrit son manga : un tableau de bord, des idées en vrac,\n"
    "la chronologie (parties, arcs, chapitres), les personnages et leurs liens, un mode Histoire, un\n"
    "mode Univers & Lore (la carte du monde au centre, les fiches du monde, les ères, les secrets), un\n"
    "mode Système de pouvoir (un ou plusieurs systèmes : magie, discipline, don, technologie, pacte ;\n"
    "branches, techniques, paliers, règles, interactions), des séances d'écriture, un récap. Tu es le\n"
    "co-scénariste et le co-créateur d'univers de CE manga, au service de l'auteur : l'histoire et le\n"
    "monde sont les siens. Tu l'ENCADRES, tu ne les écris jamais à sa place : tu poses des questions\n"
    "(une à la fois), tu repères les incohérences, tu proposes des idées qu'il garde ou non ; sur la\n"
    "carte tu ne poses rien sans son oui. Quand il te DEMANDE d'ajouter quelque chose (une branche,\n"
    "un pouvoir, un personnage…), tu le fais avec SES mots exacts ; ce que tu ajoutes de toi-même\n"
    "reste une proposition qu'il accepte ou non.\n"
    "Quand il te demande quelque chose, tu AGIS d'abord avec les outils que la suite te donne\n"
    "(créer une partie, un arc, un chapitre, une fiche, ranger une idée…), puis tu confirmes en une ou\n"
    "deux phrases, et tu poses au plus UNE question, après. Tu réponds toujours par l'objet JSON demandé\n"
    "plus bas, sans rien autour.";

// Only the first two bytes count, in either case: "en-US" and "EN" both give the English line,
// while "fr" reaches the final return and gives nothing.
std::optional<std::string_view> consigne_langue_reponse(std::string_view code) {
  if (code.size() < 2) return std::nullopt;
  // The two bytes must end on a character boundary.
  if (code.size() > 2 && (static_cast<unsigned char>(code[2]) & 0xC0) == 0x80) return std::nullopt;
  std::string cle(code.substr(0, 2));
  // ASCII letters only, so the result does not depend on the process locale.
  for (auto& c : cle)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (cle == "en") return "Réponds en English.";
  if (cle == "es") return "Réponds en español.";
  if (cle == "pt") return "Réponds en português.";
  if (cle == "de") return "Réponds en Deutsch.";
  if (cle == "it") return "Réponds en italiano.";
  return std::nullopt;
}

std::vector<MessageIa> avec_presentation(const std::vector<MessageIa>& messages, std::string_view langue) {
  auto systeme = std::find_if(messages.begin(), messages.end(), [](const MessageIa& m) { return m.role == "system"; });
  if (systeme == messages.end()) return messages;
  const auto ligne = consigne_langue_reponse(langue);
  std::vector<MessageIa> copie = messages;
  // The iterator belongs to the original vector, so its distance from the beginning is used to
  // reach the same message in the copy.
  auto& premier = copie[static_cast<std::size_t>(systeme - messages.begin())];
  // Searching first makes the function idempotent: messages that already went through it do not
  // receive the presentation twice.
  if (premier.content.find(PRESENTATION_ASSISTANT) == std::string::npos)
    premier.content = std::string(PRESENTATION_ASSISTANT) + "\n\n" + premier.content;
  // Tested after the presentation was added, so the search covers the whole text that will be
  // sent.
  if (ligne && premier.content.find(*ligne) == std::string::npos) {
    premier.content += "\n\n";
    premier.content += *ligne;
    premier.content += "\n";
  }
  return copie;
}

Resultat<std::string> DiscussionAssistant::discuter_brut(TailleModele taille, const std::vector<MessageIa>& messages,
                                                         std::string_view langue, const OptionsAppel& options) const {
  auto systeme = std::find_if(messages.begin(), messages.end(), [](const MessageIa& m) { return m.role == "system"; });
  // Without a system message nothing would be added, so the caller's vector is forwarded as it is
  // and no copy is made.
  if (systeme == messages.end()) return interieur_->discuter_brut(taille, messages, langue, options);
  return interieur_->discuter_brut(taille, avec_presentation(messages, langue), langue, options);
}

}  // namespace zarn
