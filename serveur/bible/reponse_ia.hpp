#pragma once
// Reading what a language model answered: its code fence taken off, the prose meant for the
// author taken out, and the reply of the features that answer a text with a count of proposals.
// Every AI feature reads its replies through these, so a broken JSON reply never reaches the
// author as if it were prose.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "noyau/erreur.hpp"
#include "types/json.hpp"
#include "types/json_enregistrement.hpp"

namespace zarn {

struct ReponseHttp;

// The reply without the white space (Unicode) around it and without a "```" fence: the opening
// one (and a lower-case "json" tag right after it), then a closing one at the very end when
// there was an opening one. A view into the same text.
std::string_view retirer_cloture_code(std::string_view reponse);

// The whole text as one JSON value (only JSON white space around it), nested at most 128 deep;
// nothing when it is not.
std::optional<json::Json> lire_json_reponse_ia(std::string_view texte, json::Doublons doublons);

// The prose of a reply: a JSON string's content, the first of "texte", "reponse", "message"
// holding a string in a JSON object, or the whole reply when it is not JSON and does not open
// like JSON; trimmed, never empty. Anything else is Agent "réponse illisible".
Resultat<std::string> texte_reponse_ia(std::string_view reponse);

struct TexteProposes {
  std::string texte;
  std::uint64_t proposes = 0;
};
void champs_json(EcrivainJson& e, const TexteProposes& r);

// {"texte":…,"proposes":n} with status 200, or the error's reply.
ReponseHttp ecrire_texte_proposes(const Resultat<TexteProposes>& r);

}  // namespace zarn
