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

class Discussion {
 public:
  virtual ~Discussion() = default;
  // `langue` is the interface language of the request ("fr" when unknown); only the
  // assistant wrapper reads it, for the reply-language line.
  virtual Resultat<std::string> discuter(TailleModele taille, const std::vector<MessageIa>& messages,
                                         std::string_view langue) const = 0;
  // The same call, given up as soon as `abandon` is raised: a provider stops its transfer and
  // fails with Agent "appel abandonné". Objects that cannot stop a call just make it.
  virtual Resultat<std::string> discuter_abandonnable(TailleModele taille, const std::vector<MessageIa>& messages,
                                                      std::string_view langue, const Abandon* abandon) const {
    (void)abandon;
    return discuter(taille, messages, langue);
  }
  virtual bool disponible() const = 0;
};

using DiscussionPartagee = std::shared_ptr<const Discussion>;

// The reply as the model wrote it is what discuter gives. Callers whose reader wants one JSON
// object and nothing else ask for it here: the reply reduced to its first whole object.
Resultat<std::string> discuter_json(const Discussion& d, TailleModele taille, const std::vector<MessageIa>& messages,
                                    std::string_view langue);
// The trimmed text when it is JSON as a whole, else its first "{…}" span that parses, else the
// trimmed text.
std::string extraire_json_reponse(std::string_view texte);

json::JsonOrdonne ecrire_message_ia(const MessageIa& m);
json::JsonOrdonne messages_relais(const std::vector<MessageIa>& messages);

}  // namespace zarn
