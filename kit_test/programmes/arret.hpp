#pragma once
// How a stand-in program started by the browser tests ends: on SIGTERM or SIGINT, or when its
// standard input closes while it is a pipe (the test that started it ended, or died).
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

namespace zarn::test {

// Before any thread starts, so that every thread inherits the block and sigwait gets them.
inline sigset_t bloquer_signaux_arret() {
  sigset_t arret;
  sigemptyset(&arret);
  sigaddset(&arret, SIGTERM);
  sigaddset(&arret, SIGINT);
  pthread_sigmask(SIG_BLOCK, &arret, nullptr);
  return arret;
}

inline void attendre_arret(const sigset_t& arret) {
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
}

}  // namespace zarn::test
