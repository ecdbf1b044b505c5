#include "noyau/echeance.hpp"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace zarn {

void sous_echeance(Abandon& abandon, std::chrono::steady_clock::time_point echeance,
                   const std::function<void()>& travail) {
  std::mutex verrou;
  std::condition_variable fini_cv;
  bool fini = false;
  std::thread garde([&] {
    std::unique_lock l(verrou);
    if (!fini_cv.wait_until(l, echeance, [&] { return fini; })) abandon.demander();
  });
  // The guard is joined however the work ends.
  struct Fin {
    std::mutex& verrou;
    std::condition_variable& cv;
    bool& fini;
    std::thread& garde;
    ~Fin() {
      {
        std::lock_guard l(verrou);
        fini = true;
      }
      cv.notify_all();
      garde.join();
    }
  } fin{verrou, fini_cv, fini, garde};
  travail();
}

}  // namespace zarn
