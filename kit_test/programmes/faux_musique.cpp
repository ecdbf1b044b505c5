// The music service stand-ins as a program of their own, for the browser tests: prints one line
// "faux_musique {"comptes":"http://127.0.0.1:<port>","api":"http://127.0.0.1:<port>"}" and
// serves until SIGTERM or SIGINT, or until its standard input closes when that is a pipe (the
// test that started it ended, or died). The accounts fake checks the tokens the API fake
// accepts; both take faults and states on their "/faux/..." routes.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <iostream>
#include <thread>

#include "kit_test/faux_musique.hpp"

int main() {
  using namespace zarn;
  sigset_t arret;
  sigemptyset(&arret);
  sigaddset(&arret, SIGTERM);
  sigaddset(&arret, SIGINT);
  pthread_sigmask(SIG_BLOCK, &arret, nullptr);  // before any thread starts, so all inherit it

  test::FauxComptesMusique comptes;
  test::FauxApiMusique api(&comptes);
  json::JsonOrdonne adresses = {{"comptes", comptes.adresse()}, {"api", api.adresse()}};
  std::cout << "faux_musique " << json::ecrire(adresses) << std::endl;

  struct stat entree {};
  if (fstat(STDIN_FILENO, &entree) == 0 && S_ISFIFO(entree.st_mode)) {
    std::thread([] {
      char c;
      while (read(STDIN_FILENO, &c, 1) > 0) {
      }
      kill(getpid(), SIGTERM);
    }).detach();
  }
  int signal = 0;
  sigwait(&arret, &signal);
  return 0;
}
