#pragma once
// The engine's background work: the watchdog of a package on trial, and the automatic download
// of the announced package and installer.
#include "serveur/mise_a_jour/moteur.hpp"

namespace zarn::maj {

// Without a store: nothing. Otherwise, once the engine's watchdog delay has passed, a package
// still on trial is rolled back (refused, the previous one active again). Returns whether it
// rolled back. Runs on the calling thread.
bool surveiller_paquet(MiseAJour& maj);
// Starts the watchdog on a thread of the engine's.
void lancer_surveillance_paquet(MiseAJour& maj);

// With the platform's consent: the announced package installed, then the installer fetched
// (and launched when the author asked meanwhile). Clears `tache_automatique_lancee` when the
// platform refuses or fails. Runs on the calling thread.
void tache_automatique(MiseAJour& maj);

}  // namespace zarn::maj
