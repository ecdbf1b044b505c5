#pragma once
// Reading whatever the language model answered into actions, a text, a question and choices.
// Models wrap the object in fences, write prose around it, answer a bare array, use the
// tool-call shapes of other chat interfaces or plain "ACTION:" lines: all read the same. None of
// this touches the database or the network. Reading takes time in proportion to the reply's
// length whatever it holds, and stops as soon as the author has left.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "noyau/abandon.hpp"
#include "noyau/erreur.hpp"
#include "serveur/communs/choix.hpp"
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

// Real replies are a few KB: a longer one is not read at all.
inline constexpr std::size_t TAILLE_REPONSE_MAX = 1024 * 1024;

// The first embedded JSON object and the text before it and after it joined by one space. Each
// "{" is tried in turn, up to the "}" that closes it, and each "}" at most once; where a try
// stops, the objects that opened and closed before that point are whole, and the search goes on
// after it. Linear in the length of the text; nothing once `abandon` is raised.
std::optional<std::pair<json::Json, std::string>> objet_json_dans_texte(std::string_view texte,
                                                                        const Abandon* abandon = nullptr);

// One tool call in any accepted shape, as an object with the tool name under `outil`.
std::optional<json::Json> lire_action(const json::Json& valeur);
// The elements of an array that read as tool calls, in order.
std::vector<json::Json> lire_actions(const json::Json& liste);
// A choice the model offered: an object whose `actions` give at least one tool call.
std::optional<ChoixAgent> lire_choix_agent(const json::Json& valeur);

// The reply as read, or Erreur::Agent "réponse illisible" (a reply longer than
// TAILLE_REPONSE_MAX included) / "réponse vide" / "demande abandonnée" (never shown).
Resultat<ReponseManager> lire_reponse_manager(std::string_view texte, const Abandon* abandon = nullptr);
// A text, and nothing else, out of a reply that still does not read (its first
// TAILLE_REPONSE_MAX bytes).
ReponseManager reponse_de_secours(std::string_view texte);
// The messages sent before, the model's previous reply (cut) and the follow-up text.
std::vector<MessageIa> messages_de_relance(const std::vector<MessageIa>& messages, std::string_view reponse,
                                           std::string suite);
// The choices offered to the author, at most 5, the exact request first.
std::vector<ChoixAgent> assembler_choix(const std::vector<json::Json>& choix,
                                        const std::optional<std::vector<json::Json>>& actions_locales, bool direct);

inline constexpr std::string_view LIBELLE_EXACT = "Exactement ce que tu as demandé";

}  // namespace zarn::agent
