#pragma once
// The changes a store was found to hold while it was read from its beginning: the whole state that
// this device then gives it (envoi.hpp) leaves those versions out instead of storing them twice (a
// device that joins an account would otherwise send back everything it has just received).
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace zarn::synchro {

class ChangementsTenus {
 public:
  // The store holds the change of row `uuid` stamped `hlc`.
  void ajouter(std::string_view uuid, std::string_view hlc);
  // Whether it was seen there. Exact for the uuid; the clock compared by a 64-bit digest, so that a
  // store of a hundred thousand rows costs a few megabytes: only another version of the same row
  // with the same digest could be taken for it.
  bool contient(std::string_view uuid, std::string_view hlc) const;
  std::size_t size() const { return vus_.size() + autres_.size(); }
  // Nothing seen: what came before is no longer held (the store was emptied since).
  void vider();

 private:
  struct Vu {
    std::array<std::uint8_t, 16> uuid;  // the 32 hexadecimal digits of the engine's uuids, as bytes
    std::uint64_t hlc;
    auto operator<=>(const Vu&) const = default;
  };
  void ranger() const;

  mutable std::vector<Vu> vus_;
  mutable bool range_ = true;
  std::unordered_set<std::string> autres_;  // uuids of another form (no device of ours makes them), tab, clock
};

}  // namespace zarn::synchro
