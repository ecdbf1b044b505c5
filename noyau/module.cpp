/*
 * Locates a shared object from the running executable's own path, then loads it.
 */
#include "noyau/module.hpp"

#include <dlfcn.h>

namespace zarn {

std::filesystem::path chemin_module(std::string_view nom) {
  std::error_code ec;
  auto programme = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::filesystem::path(nom);
  return programme.parent_path() / nom;
}

tl::expected<void*, std::string> ouvrir_module(std::string_view nom) {
  const auto chemin = chemin_module(nom);
  // RTLD_NOW resolves every symbol here, so a missing one fails this call rather than a later use.
  void* module = ::dlopen(chemin.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    const char* message = ::dlerror();
    return tl::unexpected(std::string(message ? message : chemin.string()));
  }
  return module;
}

}  // namespace zarn
