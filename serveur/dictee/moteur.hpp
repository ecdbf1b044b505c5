#pragma once
// The built-in speech engine as the server calls it. An engine of the platform (or a scripted
// one in tests) implements it; the hub holds at most one.
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "serveur/dictee/evenement.hpp"

namespace zarn::dictee {

// How an engine reports, from any thread, any number of times, also after its session ended.
using RappelDictee = std::function<void(EvenementDictee)>;

class MoteurNatif {
 public:
  virtual ~MoteurNatif() = default;
  // The platform's name, for logs and replies.
  virtual std::string_view plateforme() const = 0;
  // Readies the recogniser for `langue` (a code of langue_moteur): nothing when ready, else a
  // code of the error vocabulary. May block for long.
  virtual std::optional<std::string_view> preparer(std::string_view langue) = 0;
  // Starts listening; ready, texts, end and errors follow through `rappel`, with this session.
  virtual void commencer(std::uint64_t session, std::string_view langue, RappelDictee rappel) = 0;
  // Finish: the last final texts, then a `fin` event.
  virtual void arreter(std::uint64_t session) = 0;
  virtual void annuler(std::uint64_t session) = 0;
  // Opens the system settings page named by `quoi`; false for a page it does not know.
  virtual bool ouvrir_reglage(std::string_view quoi) = 0;
};

}  // namespace zarn::dictee
