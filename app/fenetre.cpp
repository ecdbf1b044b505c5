/*
 * Opens the window by loading a shared module at run time and calling one C function in it with a
 * struct of plain pointers. The callbacks below turn the module's C arguments back into log lines
 * or calls on the ParametresFenetre given as context. That object lives in lancer_fenetre's frame,
 * so those pointers hold only while the call runs.
 */
#include "app/fenetre.hpp"

#include <dlfcn.h>

#include <array>
#include <filesystem>

#include "app/vue/appel.hpp"
#include "noyau/journal.hpp"
#include "noyau/module.hpp"

namespace zarn::fenetre {

namespace {

constexpr const char* CIBLE = "zarn_app::fenetre";

// Any level but the error one is logged as a warning.
void journal_module(void*, int niveau, const char* message, const char* champ, const char* valeur) {
  const auto n = niveau == ZARN_NIVEAU_ERREUR ? journal::Niveau::Error : journal::Niveau::Warn;
  if (champ && valeur)
    journal::ecrire(n, CIBLE, message, {{champ, valeur}});
  else
    journal::ecrire(n, CIBLE, message);
}

void arret_module(void* contexte) {
  auto& p = *static_cast<ParametresFenetre*>(contexte);
  // Emptied before it runs, so a second call, even from within the shutdown, finds nothing to do.
  if (auto arret = std::exchange(p.arret, nullptr)) arret();
}

void lien_module(void* contexte, const char* adresse) {
  auto& p = *static_cast<ParametresFenetre*>(contexte);
  if (p.ouvrir_lien) p.ouvrir_lien(adresse);
}

}  // namespace

Erreur lancer_fenetre(ParametresFenetre p) {
  // The toolkit's symbols stay inside the module.
  auto module = ouvrir_module(NOM_MODULE);
  if (!module) return Erreur::interne("module de fenêtre introuvable : " + module.error());
  auto lancer = reinterpret_cast<ZarnLancerFenetre>(::dlsym(*module, ZARN_SYMBOLE_FENETRE));
  if (!lancer) return Erreur::interne("module de fenêtre invalide : " + chemin_module(NOM_MODULE).string());

  // Named so that the c_str() below outlives the statement that builds the struct.
  const std::string donnees = p.donnees.string();
  ZarnAppelFenetre appel{.version = ZARN_FENETRE_VERSION,
                         .donnees = donnees.c_str(),
                         .adresse = p.adresse.c_str(),
                         .url_serveur = p.url_serveur.c_str(),
                         .peripheriques_factices = p.peripheriques_factices ? 1 : 0,
                         .contexte = &p,
                         .arret = p.arret ? arret_module : nullptr,
                         .ouvrir_lien = lien_module,
                         .journal = journal_module};
  // Zero-filled, so it reads as an empty message if nothing is written.
  std::array<char, 512> erreur{};
  lancer(&appel, erreur.data(), erreur.size());
  // Only a window that could not be made comes back; the module stays loaded (GTK cannot be
  // unloaded once initialised).
  return Erreur::interne(erreur.data());
}

}  // namespace zarn::fenetre
