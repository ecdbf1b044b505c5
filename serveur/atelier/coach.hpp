#pragma once
// The idea coach: the author's own model account suggests where one idea of the box belongs,
// in one keyword. It writes nothing.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "noyau/base/base.hpp"
#include "serveur/ia/discussion.hpp"
#include "types/atelier.hpp"

namespace zarn {

// What the coach shows the model: the idea, and the project's characters and scenes, which are
// also what its answer is read against.
struct IdeeACoacher {
  std::string texte;
  std::vector<IdNom> personnages;  // by sheet id
  std::vector<IdNom> scenes;       // by rang, then id
};

// The system message, then the lists (the first 60 of each) and the idea.
std::vector<MessageIa> messages_coach_idee(const IdeeACoacher& idee);

// `compte`: the author's own account, null when none is linked (CleAgent, before any database
// work). The idea is read under the lock, the model is asked once it is released. Null when the
// answer names no usable place.
Resultat<std::optional<PropositionRangement>> coacher_idee(const BasePartagee& base, const DiscussionPartagee& compte,
                                                           std::int64_t manga_id, std::int64_t idee_id);

}  // namespace zarn
