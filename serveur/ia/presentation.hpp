#pragma once
// The assistant's fixed presentation and the reply-language line, put in front of the first
// system message of every chat call made through the server's chat object.
#include <optional>
#include <string_view>

#include "serveur/ia/discussion.hpp"

namespace zarn {

extern const std::string_view PRESENTATION_ASSISTANT;

// The line asking for replies in the interface language; nothing for French or unknown codes.
std::optional<std::string_view> consigne_langue_reponse(std::string_view code);

// The messages as the inner object receives them.
std::vector<MessageIa> avec_presentation(const std::vector<MessageIa>& messages, std::string_view langue);

class DiscussionAssistant final : public Discussion {
 public:
  explicit DiscussionAssistant(DiscussionPartagee interieur) : interieur_(std::move(interieur)) {}
  Resultat<std::string> discuter_brut(TailleModele taille, const std::vector<MessageIa>& messages,
                                      std::string_view langue, const OptionsAppel& options) const override;
  bool disponible() const override { return interieur_->disponible(); }

 private:
  DiscussionPartagee interieur_;
};

}  // namespace zarn
