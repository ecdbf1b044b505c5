#pragma once
// Reading whatever the language model answered into actions, a text, a question and choices.
// Models wrap the object in fences, write prose around it, answer a bare array, use the
// tool-call shapes of other chat interfaces or plain "ACTION:" lines: all read the same. None of
// this touches the database or the network.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "noyau/erreur.hpp"
#include "serveur/agent/choix.hpp"
#include "serveur/ia/discussion.hpp"
#include "types/json.hpp"

namespace zarn::agent {

struct ReponseManager {
  std::vector<json::Json> actions;  // objects, the tool name under `outil`
  std::string texte;
  std::vector<json::Json> choix;  // the raw elements of the reply's choice list
  std::optional<std::string> question;

  bool operator==(const ReponseManager&) const = default;
};

// Every line whose first characters after white space are "```" dropped; the others joined
// unchanged with "\n" (a "\r" before each line feed dropped).
std::string retirer_clotures(std::string_view texte);

// The first embedded JSON object, tried from each "{" in turn, and the text before it and after
// it joined by one space. Linear in the length of the text however many braces stay unmatched.
std::optional<std::pair<json::Json, std::string>> objet_json_dans_texte(std::string_view texte);

// One tool call in any accepted shape, as an object with the tool name under `outil`.
std::optional<json::Json> lire_action(const json::Json& valeur);
// The elements of an array that read as tool calls, in order.
std::vector<json::Json> lire_actions(const json::Json& liste);
// A choice the model offered: an object whose `actions` give at least one tool call.
std::optional<ChoixAgent> lire_choix_agent(const json::Json& valeur);

// The reply as read, or Erreur::Agent "réponse illisible" / "réponse vide" (never shown).
Resultat<ReponseManager> lire_reponse_manager(std::string_view texte);
// A text, and nothing else, out of a reply that still does not read.
ReponseManager reponse_de_secours(std::string_view texte);
// The messages sent before, the model's previous reply (cut) and the follow-up text.
std::vector<MessageIa> messages_de_relance(const std::vector<MessageIa>& messages, std::string_view reponse,
                                           std::string suite);
// The choices offered to the author, at most 5, the exact request first.
std::vector<ChoixAgent> assembler_choix(const std::vector<json::Json>& choix,
                                        const std::optional<std::vector<json::Json>>& actions_locales, bool direct);

inline constexpr std::string_view LIBELLE_EXACT = "Exactement ce que tu as demandé";

}  // namespace zarn::agent
