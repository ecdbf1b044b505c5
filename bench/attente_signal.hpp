#pragma once
// The bench servers serve until SIGINT or SIGTERM. Built before any thread starts, this blocks
// both signals so that only the thread that waits for them sees them.
#include <pthread.h>

#include <csignal>

namespace zarn::bench {

class AttenteSignal {
 public:
  AttenteSignal() {
    sigemptyset(&signaux_);
    sigaddset(&signaux_, SIGINT);
    sigaddset(&signaux_, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signaux_, nullptr);
  }
  void attendre() const {
    int sig = 0;
    sigwait(&signaux_, &sig);
  }

 private:
  sigset_t signaux_{};
};

}  // namespace zarn::bench
