#pragma once
// A chat object for tests that holds every call until the test releases it, so that a test can
// do something while a route is waiting for the model (another request, for instance) and see
// that nothing else waits with it. Waits are bounded: a call that never comes fails the test
// instead of hanging it.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "serveur/ia/discussion.hpp"

namespace zarn::test {

class DiscussionRetenue final : public Discussion {
 public:
  explicit DiscussionRetenue(std::string reponse) : reponse_(std::move(reponse)) {}

  Resultat<std::string> discuter_brut(TailleModele, const std::vector<MessageIa>&, std::string_view,
                                      const OptionsAppel&) const override {
    std::unique_lock<std::mutex> g(verrou_);
    ++appels_;
    signal_.notify_all();
    if (!signal_.wait_for(g, DELAI, [&] { return relachee_; })) return Echec(Erreur::agent("jamais relâchée"));
    return reponse_;
  }
  bool disponible() const override { return true; }

  // True once a call is waiting (false after the bounded wait).
  bool attendre_appel() const {
    std::unique_lock<std::mutex> g(verrou_);
    return signal_.wait_for(g, DELAI, [&] { return appels_ > 0; });
  }
  void relacher() {
    std::lock_guard<std::mutex> g(verrou_);
    relachee_ = true;
    signal_.notify_all();
  }

 private:
  static constexpr std::chrono::seconds DELAI{30};
  std::string reponse_;
  mutable std::mutex verrou_;
  mutable std::condition_variable signal_;
  mutable int appels_ = 0;
  bool relachee_ = false;
};

}  // namespace zarn::test
