#pragma once
// The desktop face of the studio: one GTK window holding a WebKitGTK view of the local server.
#include <filesystem>
#include <functional>
#include <string>

#include "noyau/erreur.hpp"

namespace zarn::fenetre {

// The shared object that holds the window, beside the program.
inline constexpr const char* NOM_MODULE = "zarn_fenetre.so";

struct ParametresFenetre {
  // The data directory; the view keeps its profile (cookies, storage, cache) in "fenetre" inside.
  std::filesystem::path donnees;
  // What the view loads first: the server's address, project-file fragment included.
  std::string adresse;
  // The server's address as the server start gave it, without the fragment: the allowed prefix
  // comes from it (a fragment may carry its own "?").
  std::string url_serveur;
  // The shutdown (last sync, final copy); run at most once, on the main thread, when the window
  // is closed. May be empty (a second instance has nothing to save).
  std::function<void()> arret;
  // Hands an outside http(s) address to the default browser.
  std::function<void(const std::string&)> ouvrir_lien;
  // Tests only: the view gets WebKit's fake microphone and camera, so that the permission rule
  // can be exercised on a machine without sound or video devices.
  bool peripheriques_factices = false;
};

// Loads the window module, builds the window and the view, then runs the GTK loop on the
// calling (main) thread. On the close request, SIGINT or SIGTERM it runs `arret`, flushes the log
// and ends the process with status 0 without running any destructor. SIGINT and SIGTERM must be
// blocked in every other thread. Returns only when the module, the window or the view cannot be
// made.
Erreur lancer_fenetre(ParametresFenetre parametres);

}  // namespace zarn::fenetre
