#pragma once
// How a long read learns that it should stop (the import was cancelled): it counts the work it
// has done and, every PAS bytes of it (or fewer, as its owner sets), asks whether to go on. Once told no, it stops at
// once and what it gives is of no use; its caller knows why. A default watch never stops.
#include <cstdint>
#include <functional>
#include <utility>

namespace zarn {

class Veille {
 public:
  // Small enough that the slowest step (the markup scan of a web page, under load) asks several
  // times a tenth of a second.
  static constexpr std::uint64_t PAS = 256 << 10;

  Veille() = default;
  explicit Veille(std::function<bool()> continuer, std::uint64_t pas = PAS)
      : continuer_(std::move(continuer)), pas_(pas) {}

  // Counts `octets` of work; after every `pas` of them, asks. False once stopped.
  bool avancer(std::uint64_t octets) const {
    if (arretee_) return false;
    if (!continuer_) return true;
    depuis_ += octets;
    if (depuis_ < pas_) return true;
    depuis_ = 0;
    return demander();
  }
  // Asks now (a wait that does not move through bytes). False once stopped.
  bool demander() const {
    if (!arretee_ && continuer_ && !continuer_()) arretee_ = true;
    return !arretee_;
  }
  bool arretee() const { return arretee_; }

 private:
  std::function<bool()> continuer_;
  std::uint64_t pas_ = PAS;
  // A watch is handed down by const reference; what it has counted is not part of its value.
  mutable std::uint64_t depuis_ = 0;
  mutable bool arretee_ = false;
};

}  // namespace zarn
