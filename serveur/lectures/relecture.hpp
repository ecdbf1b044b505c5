#pragma once
// The bible review: the model rereads what the project holds together with the bible and
// proposes facts already written but missing from the bible, and the contradictions it sees.
// Nothing becomes canon: every proposal waits for the author's yes or no.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "noyau/base/base.hpp"
#include "noyau/base/lectures.hpp"
#include "serveur/bible/propositions.hpp"
#include "serveur/bible/reponse_ia.hpp"
#include "serveur/bible/textes_fixes.hpp"
#include "serveur/ia/discussion.hpp"

namespace zarn {

extern const std::string_view CONSIGNE_RELECTURE;

inline constexpr std::size_t PROPOSITIONS_RELECTURE_MAX = 3;  // facts, and as many contradictions

struct ContexteRelecture {
  MangaLu manga;
  std::string bible;     // within 3000 characters, empty when the bible holds no canon fact
  std::string contexte;  // within 9000 characters
};

Resultat<ContexteRelecture> contexte_relecture(Connexion& c, std::int64_t manga_id);

// The system message (review skills, then CONSIGNE_RELECTURE) and the user message.
std::vector<MessageIa> messages_relecture(const ContexteRelecture& contexte);

// The first three non-blank facts, then the first three non-blank contradictions; nothing for
// a reply that is not {"faits": [...], "contradictions": [...]} (or those two lists as an array).
std::vector<PropositionFait> lire_relecture(std::string_view reponse);

// The review's answer: the text for the author, with its key when it is a fixed text (the model
// wrote no prose), and the number of facts proposed.
struct BibleRelue {
  std::string texte;
  std::uint64_t proposes = 0;
  std::optional<CleTexte> texte_cle;
};
void champs_json(EcrivainJson& e, const BibleRelue& r);

// Reads under the lock, asks the model with the lock released, stores the proposals in one
// transaction, then keeps the exchange. CleAgent without a chat object, before any reading.
Resultat<BibleRelue> relire_bible(const BasePartagee& base, const Discussion* agent, std::int64_t manga_id,
                                  std::string_view langue);

}  // namespace zarn
