#pragma once
// The one interface to language models. Calls are blocking (the HTTP exchange runs on the
// calling thread, which is a blocking-pool thread of the request), objects are shared between
// threads and never change after construction.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "noyau/abandon.hpp"
#include "noyau/erreur.hpp"
#include "types/json.hpp"

namespace zarn {

struct MessageIa {
  std::string role;  // "system", "user" or "assistant"
  std::string content;
  bool operator==(const MessageIa&) const = default;
};

enum class TailleModele : std::uint8_t { Petit = 0, Grand = 1 };

// How a reply is asked for: one JSON object (the rule), or plain words for the few readers that
// read words, which a provider then neither asks for JSON nor tells to write it.
enum class FormeReponse : std::uint8_t { Json, Texte };

struct OptionsAppel {
  FormeReponse forme = FormeReponse::Json;
  // Once raised, a provider stops its transfer and fails with Agent "appel abandonné"; objects
  // that cannot stop a call just make it.
  const Abandon* abandon = nullptr;
};

class Discussion {
 public:
  virtual ~Discussion() = default;
  // The reply as the model wrote it. Only readers that find their way through prose themselves
  // take it so: the agent's reply reader (one command per line) and the plain-text readers.
  // `langue` is the interface language of the request ("fr" when unknown); only the assistant
  // wrapper reads it, for the reply-language line.
  virtual Resultat<std::string> discuter_brut(TailleModele taille, const std::vector<MessageIa>& messages,
                                              std::string_view langue, const OptionsAppel& options) const = 0;
  virtual bool disponible() const = 0;

  // The reply reduced to its JSON by extraire_json_reponse (code fences and prose around the
  // object gone): what every reader that expects JSON is given.
  Resultat<std::string> discuter(TailleModele taille, const std::vector<MessageIa>& messages,
                                 std::string_view langue) const;
};

using DiscussionPartagee = std::shared_ptr<const Discussion>;

// The trimmed text when it is JSON as a whole, else its first "{…}" span that parses, else the
// trimmed text.
std::string extraire_json_reponse(std::string_view texte);

// Calls `f(i)` for each byte of texte[debut, fin) that lies outside JSON strings, the walk starting
// outside one (a quote and what it encloses are skipped); stops as soon as `f` gives false.
template <class F>
void hors_des_chaines(std::string_view texte, std::size_t debut, std::size_t fin, F&& f) {
  bool chaine = false;
  bool echappe = false;
  for (std::size_t i = debut; i < fin; ++i) {
    const char c = texte[i];
    if (chaine) {
      if (echappe)
        echappe = false;
      else if (c == '\\')
        echappe = true;
      else if (c == '"')
        chaine = false;
    } else if (c == '"') {
      chaine = true;
    } else if (!f(i)) {
      return;
    }
  }
}

json::JsonOrdonne ecrire_message_ia(const MessageIa& m);
json::JsonOrdonne messages_relais(const std::vector<MessageIa>& messages);

}  // namespace zarn
