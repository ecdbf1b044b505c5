/*
 * Ties the PocketSphinx recognisers to the Linux engine, which takes ownership of them along with
 * the microphone opener.
 */
#include "serveur/dictee/moteur_systeme.hpp"

#include "serveur/dictee/micro_pulse.hpp"
#include "serveur/dictee/moteur_linux.hpp"
#include "serveur/dictee/sphinx.hpp"

namespace zarn::dictee {

std::shared_ptr<MoteurNatif> moteur_dictee_systeme(const std::filesystem::path& modeles,
                                                   const std::filesystem::path& chemin_base) {
  auto reconnaisseurs = std::make_shared<ReconnaisseursSphinx>(modeles, chemin_base);
  // Looks at the files only, and comes before `lancer`, so a machine without a model never starts
  // a worker thread.
  if (reconnaisseurs->langues().empty()) return nullptr;
  return MoteurLinux::lancer(std::move(reconnaisseurs), ouvrir_micro_pulse());
}

}  // namespace zarn::dictee
