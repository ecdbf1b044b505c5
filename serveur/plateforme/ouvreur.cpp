/*
 * Hands a web address to an external program, or logs it and keeps it in a list, as an environment
 * variable chooses. Both ways silently drop what adresse_ouvrable rejects. The program's name is
 * shared behind a mutex and read again at each launch.
 */
#include "serveur/plateforme/ouvreur.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "noyau/journal.hpp"

extern char** environ;

namespace zarn {

namespace {
std::mutex verrou_programme;
std::string& programme() {
  static std::string p = "xdg-open";
  return p;
}
}  // namespace

void programme_ouvreur(std::string p) {
  std::lock_guard<std::mutex> g(verrou_programme);
  programme() = std::move(p);
}

bool adresse_ouvrable(std::string_view adresse) {
  return adresse.starts_with("http://") || adresse.starts_with("https://");
}

void ouvrir_navigateur(std::string_view adresse) {
  if (!adresse_ouvrable(adresse)) return;
  std::string nom;
  {
    std::lock_guard<std::mutex> g(verrou_programme);
    // Copied so that the lock is not held during the launch, and because argv needs a writable
    // buffer.
    nom = programme();
  }
  std::string lien(adresse);
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return;
  // The browser must not inherit our listening socket, database or any other descriptor.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // Descriptors 1 and 2 stay inherited; those from 3 up are closed.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  char* argv[] = {nom.data(), lien.data(), nullptr};
  pid_t pid = 0;
  const int r = posix_spawnp(&pid, nom.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp returns its error number directly; with no child started there is nothing to
  // reap.
  if (r != 0) return;
  // Reap it so no zombie stays behind; the caller does not wait.
  std::thread([pid] {
    int statut = 0;
    while (waitpid(pid, &statut, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

void OuvreurJournal::ouvrir(std::string_view adresse) const {
  if (!adresse_ouvrable(adresse)) return;
  journal::info("zarn_serveur::ouvreur", "lien à ouvrir", {{"lien", std::string(adresse)}});
  std::lock_guard<std::mutex> g(verrou_);
  liens_.emplace_back(adresse);
}

std::vector<std::string> OuvreurJournal::liens() const {
  std::lock_guard<std::mutex> g(verrou_);
  // The copy is made while the lock is held, so the caller can walk it while ouvrir appends.
  return liens_;
}

OuvreurPartage creer_ouvreur() {
  const char* choix = std::getenv("ZARN_OUVREUR");
  if (choix != nullptr && std::strcmp(choix, "journal") == 0) return std::make_shared<OuvreurJournal>();
  return std::make_shared<OuvreurNavigateur>();
}

}  // namespace zarn
