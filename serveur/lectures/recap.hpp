#pragma once
// The recap of a work session: one filing proposal per notebook idea, in notebook order, whatever
// the model answered, and the questions left open. The model's proposal is repaired against the
// project's sheets, never refused; without a model, or with an unreadable reply, every idea goes
// to the reserve and `sans_agent` says why. Nothing in the project changes.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "serveur/communs/rangement.hpp"
#include "serveur/etat.hpp"
#include "serveur/lectures/contexte_seance.hpp"
#include "types/json_enregistrement.hpp"

namespace zarn {

// One action as the model writes it; missing members are empty.
struct ActionBrute {
  std::uint64_t idee = 0;  // the idea's number in the notebook, from 1
  std::string titre;
  std::string vers;
  std::string fiche;
  std::string genre;
  std::string avis;
  std::string regle;
  std::vector<std::string> pistes;
};

struct RecapBrut {
  std::vector<ActionBrute> actions;
  std::vector<std::string> questions;
};

struct ActionRecap {
  Idee idee;
  std::string titre;
  Rangement rangement;  // fiche, nouvelle_fiche or reserve; never ecarter
  std::optional<std::string> avis;
  std::optional<std::string> regle;
  std::vector<std::string> pistes;  // at most 3
};

// Why the model's proposal is missing: the author's sentence, and a code the interface says it by
// in the author's language (the error's code, or "reponse_de_travers" for an unreadable reply).
struct RaisonSansAgent {
  std::string code;
  std::string message;
};
inline constexpr std::string_view CODE_DE_TRAVERS = "reponse_de_travers";

struct RecapSeance {
  Seance seance;
  std::vector<ActionRecap> actions;    // one per notebook idea
  std::vector<std::string> questions;  // at most 5
  std::optional<RaisonSansAgent> sans_agent;
};

// {"idee","titre","rangement","avis","regle","pistes"}
void champs_json(EcrivainJson& e, const ActionRecap& a);
// {"seance","actions","questions","sans_agent","sans_agent_code"}: the reason's sentence and code,
// both null when the model's reply was read.
void champs_json(EcrivainJson& e, const RecapSeance& r);

extern const std::string_view TACHE_RECAP;
inline constexpr std::string_view RECAP_DE_TRAVERS =
    "L'agent a répondu de travers. Tes idées sont toutes là : range-les toi-même.";

// The system and user messages for a notebook that is not empty.
std::vector<MessageIa> messages_recap(const ContexteSeance& x);

// One JSON object and nothing else around it but white space; a key given twice or a value of
// the wrong type (null included) makes the whole reply unreadable.
tl::expected<RecapBrut, std::string> lire_recap_brut(std::string_view texte);

// The proposal held to the notebook and repaired against the sheets.
RecapSeance construire_recap(const ContexteSeance& x, const RecapBrut& brut, std::optional<RaisonSansAgent> sans_agent);

// The history's answer: "- titre[ : avis]" per action, then "? question" per question.
std::string texte_historique_recap(const RecapSeance& r);

// Refusals only from the session guard and the reads; the model's absence or failure is a
// fallback, not an error.
Resultat<RecapSeance> recap_seance(const EtatServeur& etat, std::int64_t manga_id, std::int64_t seance_id,
                                   std::string_view langue);

}  // namespace zarn
