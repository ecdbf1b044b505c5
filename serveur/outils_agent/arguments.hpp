#pragma once
// How every agent tool reads a text argument: through an ordered list of synonym keys.
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "types/json.hpp"

namespace zarn::agent {

// The first key holding a text or a number decides: a number gives its JSON text, a text its
// trimmed form, or nothing when that is empty (the later keys are then not tried). Keys that are
// missing or hold null, a boolean, an array or an object are skipped. Nothing for a value that
// is not an object.
std::optional<std::string> argument_texte(const json::Json& action, std::initializer_list<std::string_view> cles);
std::optional<std::string> argument_texte(const json::Json& action, std::span<const std::string_view> cles);

// The tool name of an action: `outil`, `tool`, `action`; the empty text when none gives one.
std::string nom_outil(const json::Json& action);

}  // namespace zarn::agent
