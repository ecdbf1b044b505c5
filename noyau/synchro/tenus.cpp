/*
 * Remembers pairs of uuid and clock: a compact vector takes uuids of 32 lowercase hexadecimal
 * digits, a set of strings the others. ajouter just appends and clears range_; the next lookup in
 * the vector sorts it and drops duplicates, which size() counts until then.
 */
#include "noyau/synchro/tenus.hpp"

#include <algorithm>
#include <functional>
#include <optional>

namespace zarn::synchro {

namespace {

std::optional<std::array<std::uint8_t, 16>> octets_uuid(std::string_view uuid) {
  if (uuid.size() != 32) return std::nullopt;
  std::array<std::uint8_t, 16> octets{};
  for (std::size_t i = 0; i < 32; ++i) {
    const char ch = uuid[i];
    int v;
    if (ch >= '0' && ch <= '9')
      v = ch - '0';
    else if (ch >= 'a' && ch <= 'f')
      v = ch - 'a' + 10;
    else
      return std::nullopt;
    // Two digits make a byte, the high one first: "a7" gives 10, then 10 * 16 + 7 = 167.
    octets[i / 2] = static_cast<std::uint8_t>(octets[i / 2] * 16 + v);
  }
  return octets;
}

// std::hash need only agree within one run, so this digest must stay in memory.
std::uint64_t empreinte(std::string_view hlc) { return std::hash<std::string_view>{}(hlc); }

std::string cle_autre(std::string_view uuid, std::string_view hlc) {
  return std::string(uuid) + '\t' + std::string(hlc);
}

}  // namespace

void ChangementsTenus::ajouter(std::string_view uuid, std::string_view hlc) {
  if (const auto octets = octets_uuid(uuid)) {
    vus_.push_back({*octets, empreinte(hlc)});
    range_ = false;
  } else {
    autres_.insert(cle_autre(uuid, hlc));
  }
}

void ChangementsTenus::vider() {
  vus_.clear();
  autres_.clear();
  range_ = true;
}

void ChangementsTenus::ranger() const {
  if (range_) return;
  // unique drops only equal neighbours, and binary_search needs the same order.
  std::ranges::sort(vus_);
  vus_.erase(std::unique(vus_.begin(), vus_.end()), vus_.end());
  range_ = true;
}

bool ChangementsTenus::contient(std::string_view uuid, std::string_view hlc) const {
  if (const auto octets = octets_uuid(uuid)) {
    ranger();
    return std::ranges::binary_search(vus_, Vu{*octets, empreinte(hlc)});
  }
  return autres_.contains(cle_autre(uuid, hlc));
}

}  // namespace zarn::synchro
