#pragma once
// What the agent understands of a message by itself, before any model: where-am-I questions,
// "note :" and "retiens :" prefixes, then each clause through the local command parser. Pure.
#include <string_view>
#include <vector>

#include "types/json.hpp"

namespace zarn::agent {

struct ComprehensionLocale {
  std::vector<json::Json> actions;  // tool calls, in the order understood
  bool entiere = false;             // every clause gave an action, and there is one
};

ComprehensionLocale comprendre_localement(std::string_view message);

}  // namespace zarn::agent
