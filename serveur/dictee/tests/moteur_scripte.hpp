#pragma once
// A built-in dictation engine that plays a script: what `preparer` answers per language, the
// events it reports at each start and stop (numbered with the session), and a way for a test to
// report more events itself through the last rappel. It records every call. Header-only, so that
// a test program can start the real server with it.
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "serveur/dictee/moteur.hpp"

namespace zarn::dictee::essai {

struct ScriptDictee {
  std::map<std::string, std::string, std::less<>> refus_preparer;  // language → code
  std::vector<EvenementDictee> a_commencer;                        // reported by each start
  std::vector<EvenementDictee> a_arreter;                          // reported by each stop
  std::vector<std::string> reglages_connus;                        // pages ouvrir_reglage knows
};

class MoteurScripte final : public MoteurNatif {
 public:
  explicit MoteurScripte(ScriptDictee script = {}) : script_(std::move(script)) {}

  std::string_view plateforme() const override { return "essai"; }

  std::optional<std::string_view> preparer(std::string_view langue) override {
    std::lock_guard l(verrou_);
    appels_.push_back("preparer " + std::string(langue));
    auto it = script_.refus_preparer.find(langue);
    if (it == script_.refus_preparer.end()) return std::nullopt;
    return it->second;
  }

  void commencer(std::uint64_t session, std::string_view langue, RappelDictee rappel) override {
    std::vector<EvenementDictee> a_dire;
    {
      std::lock_guard l(verrou_);
      appels_.push_back("commencer " + std::to_string(session) + " " + std::string(langue));
      rappel_ = rappel;
      a_dire = script_.a_commencer;
    }
    jouer(rappel, session, std::move(a_dire));
  }

  void arreter(std::uint64_t session) override {
    std::vector<EvenementDictee> a_dire;
    RappelDictee rappel;
    {
      std::lock_guard l(verrou_);
      appels_.push_back("arreter " + std::to_string(session));
      a_dire = script_.a_arreter;
      rappel = rappel_;
    }
    if (rappel) jouer(rappel, session, std::move(a_dire));
  }

  void annuler(std::uint64_t session) override {
    std::lock_guard l(verrou_);
    appels_.push_back("annuler " + std::to_string(session));
  }

  bool ouvrir_reglage(std::string_view quoi) override {
    std::lock_guard l(verrou_);
    appels_.push_back("reglage " + std::string(quoi));
    for (const auto& r : script_.reglages_connus)
      if (r == quoi) return true;
    return false;
  }

  // Reports one event through the rappel of the latest start (nothing before any start).
  void emettre(EvenementDictee e) {
    RappelDictee rappel;
    {
      std::lock_guard l(verrou_);
      rappel = rappel_;
    }
    if (rappel) rappel(std::move(e));
  }

  std::vector<std::string> appels() const {
    std::lock_guard l(verrou_);
    return appels_;
  }

 private:
  static void jouer(const RappelDictee& rappel, std::uint64_t session, std::vector<EvenementDictee> evenements) {
    for (auto& e : evenements) {
      e.session = session;
      rappel(std::move(e));
    }
  }

  mutable std::mutex verrou_;
  ScriptDictee script_;
  RappelDictee rappel_;
  std::vector<std::string> appels_;
};

}  // namespace zarn::dictee::essai
