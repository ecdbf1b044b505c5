#pragma once
// The desktop face of the studio: one GTK window holding a WebKitGTK view of the local server.
#include <filesystem>
#include <functional>
#include <string>

#include "noyau/erreur.hpp"

namespace zarn::fenetre {

inline constexpr const char* TITRE = "Zarn";
inline constexpr int LARGEUR = 1280;
inline constexpr int HAUTEUR = 820;
inline constexpr int LARGEUR_MIN = 380;
inline constexpr int HAUTEUR_MIN = 560;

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

// Builds the window and the view, then runs the GTK loop on the calling (main) thread. On the
// close request it runs `arret`, flushes the log and ends the process with status 0 without
// running any destructor. Returns only when the window or the view cannot be made.
Erreur lancer_fenetre(ParametresFenetre parametres);

}  // namespace zarn::fenetre
