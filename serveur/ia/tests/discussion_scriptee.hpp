#pragma once
// A chat object for tests: it answers from a queue of scripted replies or errors, in order, and
// records every call (model size, messages, language). Put it in EtatServeur::agent, or hand it
// to an operation that takes a Discussion, and keep the shared_ptr to script and inspect it.
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "serveur/ia/discussion.hpp"

namespace zarn::test {

class DiscussionScriptee final : public Discussion {
 public:
  struct Appel {
    TailleModele taille;
    std::vector<MessageIa> messages;
    std::string langue;
    FormeReponse forme;
  };

  explicit DiscussionScriptee(bool disponible = true) : disponible_(disponible) {}

  // Queues the next reply text.
  void repondre(std::string texte) {
    std::lock_guard<std::mutex> g(verrou_);
    suite_.emplace_back(std::move(texte));
  }
  // Queues the next failure (Erreur::cle_agent(), Erreur::quota_atteint(), Erreur::agent("…")…).
  void echouer(Erreur e) {
    std::lock_guard<std::mutex> g(verrou_);
    suite_.emplace_back(Echec(std::move(e)));
  }

  // A call with nothing queued fails with Agent, so a missing script shows as an error.
  Resultat<std::string> discuter_brut(TailleModele taille, const std::vector<MessageIa>& messages,
                                      std::string_view langue, const OptionsAppel& options) const override {
    std::lock_guard<std::mutex> g(verrou_);
    appels_.push_back({taille, messages, std::string(langue), options.forme});
    if (suite_.empty()) return Echec(Erreur::agent("aucune réponse scriptée"));
    auto r = std::move(suite_.front());
    suite_.pop_front();
    return r;
  }
  bool disponible() const override {
    if (au_disponible_) au_disponible_();
    return disponible_;
  }
  // Runs at every disponible(), where a test plants what the caller must never reach (the health
  // probe answering on the network thread). Set before the object is shared.
  void au_disponible(std::function<void()> action) { au_disponible_ = std::move(action); }

  std::vector<Appel> appels() const {
    std::lock_guard<std::mutex> g(verrou_);
    return appels_;
  }
  std::size_t restantes() const {
    std::lock_guard<std::mutex> g(verrou_);
    return suite_.size();
  }

 private:
  bool disponible_;
  std::function<void()> au_disponible_;
  mutable std::mutex verrou_;
  mutable std::deque<Resultat<std::string>> suite_;
  mutable std::vector<Appel> appels_;
};

}  // namespace zarn::test
