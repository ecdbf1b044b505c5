/*
 * Turns the end of standard input into a SIGTERM sent to the process itself, so that a single
 * sigwait covers both ways to stop.
 */
#include "kit_test/programme_faux.hpp"

#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

namespace zarn::test {

sigset_t bloquer_arret() {
  sigset_t arret;
  sigemptyset(&arret);
  sigaddset(&arret, SIGTERM);
  sigaddset(&arret, SIGINT);
  pthread_sigmask(SIG_BLOCK, &arret, nullptr);
  return arret;
}

void attendre_arret(const sigset_t& arret) {
  struct stat entree {};
  if (fstat(STDIN_FILENO, &entree) == 0 && (S_ISFIFO(entree.st_mode) || S_ISSOCK(entree.st_mode))) {
    std::thread([] {
      char c;
      while (read(STDIN_FILENO, &c, 1) > 0) {
      }
      // The signal is blocked, so it stays pending until sigwait takes it.
      kill(getpid(), SIGTERM);
    }).detach();
  }
  int signal = 0;
  sigwait(&arret, &signal);
}

}  // namespace zarn::test
