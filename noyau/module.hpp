#pragma once
// The program's modules (the window, the PDF reader, sound): shared objects beside the program,
// opened only when their work is asked for, so that a start maps none of their libraries.
#include <filesystem>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

namespace zarn {

// Beside the program: the build and an installed copy keep both in one folder.
std::filesystem::path chemin_module(std::string_view nom);

// Opens the module with its libraries' symbols kept inside it (RTLD_LOCAL); the handle stays
// open for the life of the process. The error is the loader's message.
tl::expected<void*, std::string> ouvrir_module(std::string_view nom);

}  // namespace zarn
