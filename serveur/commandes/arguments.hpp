#pragma once
// The argument keys of the agent's commands: each canonical key with the keys under which its
// value is accepted, and the small readers built on them.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "types/json.hpp"

namespace zarn::commandes {

// The accepted keys of a canonical key, itself first; empty for a key outside the table.
std::span<const std::string_view> synonymes_argument(std::string_view cle);

// The text under the key or one of its synonyms (argument_texte's rules); a key outside the
// table is tried alone.
std::optional<std::string> lire_argument(const json::Json& arguments, std::string_view cle);

// The name argument without the quotation marks around it; present (maybe empty) whenever the
// argument is.
std::optional<std::string> lire_nom(const json::Json& arguments);

// The arguments of a tool a command hands over to: a copy, `outil` set, then each pair that
// has a value set as a text.
json::Json arguments_delegues(const json::Json& arguments, std::string_view outil,
                              std::initializer_list<std::pair<std::string_view, std::optional<std::string>>> paires);

// The folded words that carry meaning: at least 3 bytes, without a few common small words.
std::vector<std::string> mots_significatifs(std::string_view texte);

// True when the key or one of its synonyms holds a non-empty list or object, or a boolean.
bool argument_compose(const json::Json& arguments, std::string_view cle);

}  // namespace zarn::commandes
