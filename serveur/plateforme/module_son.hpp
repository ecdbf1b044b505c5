#pragma once
// The sound module, opened at its first use and kept for the life of the process.
#include <string>

#include <tl/expected.hpp>

#include "serveur/plateforme/appel_son.hpp"

namespace zarn {

// The module's table, or why it could not be opened (the same answer on every later call).
tl::expected<const ZarnModuleSon*, std::string> module_son();

}  // namespace zarn
