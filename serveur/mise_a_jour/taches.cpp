/*
 * Undoes a package trial that is never confirmed and fetches updates unattended. The watchdog
 * sleeps for delai_surveillance, then rolls back if confirmer_paquet has not ended the trial by
 * then. The automatic task asks the platform first, then fetches the offered package, and last the
 * installer.
 */
#include "serveur/mise_a_jour/taches.hpp"

#include "noyau/journal.hpp"
#include "serveur/mise_a_jour/installeur.hpp"
#include "serveur/mise_a_jour/paquet.hpp"
#include "serveur/mise_a_jour/verification.hpp"

namespace zarn::maj {

namespace {

constexpr const char* CIBLE = "zarn_serveur::mise_a_jour";

}  // namespace

bool surveiller_paquet(MiseAJour& maj) {
  {
    std::lock_guard v(maj.verrou_magasin);
    if (!maj.magasin) return false;
  }
  // Waits without the lock, so confirmer_paquet can clear `essai` meanwhile; the flag is read
  // again afterwards.
  if (!maj.attendre(maj.delai_surveillance)) return false;
  {
    std::lock_guard v(maj.verrou_magasin);
    auto& m = *maj.magasin;
    if (!m.registre.essai) return false;
    revenir_au_precedent(m.registre);
    enregistrer_registre(m);
    nettoyer_paquets(m);
  }
  journal::avert(CIBLE, "l'interface du paquet n'a pas démarré : retour à la précédente");
  return true;
}

void lancer_surveillance_paquet(MiseAJour& maj) {
  {
    std::lock_guard v(maj.verrou_magasin);
    if (!maj.magasin) return;
  }
  // Capturing by reference holds because the engine joins this thread before it goes away.
  maj.lancer_tache([&maj] { surveiller_paquet(maj); });
}

void tache_automatique(MiseAJour& maj) {
  bool permis = false;
  try {
    permis = maj.plateforme && maj.plateforme->telechargement_permis && maj.plateforme->telechargement_permis();
  } catch (...) {
    permis = false;
  }
  if (!permis) {
    maj.tache_automatique_lancee.store(false);
    return;
  }
  if (const auto derniere = maj.derniere_annonce.copie(); derniere && derniere->paquet) {
    const auto offre = offre_paquet(maj, *derniere);
    if (offre && !offre->pret)
      if (const auto refus = telecharger_paquet(maj, *derniere->paquet))
        journal::info(CIBLE, "paquet d'interface non rangé : " + *refus);
  }
  const auto nouvelle = maj.annonce_nouvelle.copie();
  if (!nouvelle || !nouvelle->apk || installeur_deja_telecharge(maj, nouvelle->version)) return;
  if (maj.installeur_en_cours.exchange(true)) return;
  // The default, Rien, resets the progress shown; only a finished download with a pending request
  // replaces it by installer_apk's result.
  Installation fin;
  if (telecharger_installeur(maj, *nouvelle) && maj.installation_demandee.exchange(false))
    fin = installer_apk(maj, *nouvelle);
  maj.installation.poser(fin);
  maj.installeur_en_cours.store(false);
}

}  // namespace zarn::maj
