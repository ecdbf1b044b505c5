/*
 * Loads the sound module, asks its entry function for the table and checks the version; concurrent
 * first callers wait for that single load.
 */
#include "serveur/plateforme/module_son.hpp"

#include <dlfcn.h>

#include "noyau/module.hpp"

namespace zarn {

namespace {

tl::expected<const ZarnModuleSon*, std::string> charger() {
  auto module = ouvrir_module(ZARN_NOM_MODULE_SON);
  if (!module) return tl::unexpected("module de son introuvable : " + module.error());
  const auto table = reinterpret_cast<ZarnTableSon>(::dlsym(*module, ZARN_SYMBOLE_SON));
  const ZarnModuleSon* son = table ? table() : nullptr;
  // A missing symbol also leaves `son` null, and the null test comes first so that `version` is
  // not read through it.
  if (!son || son->version != ZARN_SON_VERSION)
    return tl::unexpected("module de son invalide : " + chemin_module(ZARN_NOM_MODULE_SON).string());
  return son;
}

}  // namespace

tl::expected<const ZarnModuleSon*, std::string> module_son() {
  // Opened once: the loader keeps the module mapped anyway.
  static const auto son = charger();
  return son;
}

}  // namespace zarn
