#pragma once
// Reading the environment. A variable set to bytes that are not UTF-8 is never taken for an
// unset one: what it names (an address, a key, a folder, a port) would then quietly become the
// default one, the vendor's public address included.
#include <optional>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "types/texte.hpp"

namespace zarn {

// A variable that is set but does not read as UTF-8 text. Its value is never kept: it may hold a
// secret, and nothing may print it.
struct VariableIllisible {
  std::string nom;
};

// The refusal's reason, for the log line that names the variable.
inline constexpr std::string_view RAISON_ILLISIBLE = "valeur illisible : ce n'est pas du texte UTF-8";

// The sentence of such a variable: its name, why, then what follows from it (`suite`).
std::string message_illisible(const VariableIllisible& variable, std::string_view suite);

// A variable as the environment holds it: unset (nothing), its text (empty included), or refused
// when set but not UTF-8.
using VariableLue = tl::expected<std::optional<std::string>, VariableIllisible>;

VariableLue lire_variable_stricte(const char* nom);

// The same, with a value that is not UTF-8 read as unset: only for a variable whose unreadable
// value may fall back on the default without harm (a test knob, the window mode).
std::optional<std::string> lire_variable(const char* nom);

bool utf8_valide(std::string_view texte);

}  // namespace zarn
