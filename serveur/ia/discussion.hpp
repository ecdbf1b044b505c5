#pragma once
// The one interface to language models. Calls are blocking (the HTTP exchange runs on the
// calling thread, which is a blocking-pool thread of the request), objects are shared between
// threads and never change after construction.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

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
  virtual bool disponible() const = 0;
};

using DiscussionPartagee = std::shared_ptr<const Discussion>;

json::JsonOrdonne ecrire_message_ia(const MessageIa& m);
json::JsonOrdonne messages_relais(const std::vector<MessageIa>& messages);

}  // namespace zarn
