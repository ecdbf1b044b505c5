#pragma once
// Version texts of update announcements, installed interface packages and the running program.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zarn {

struct Version {
  std::uint64_t majeur = 0;
  std::uint64_t mineur = 0;
  std::uint64_t correctif = 0;
  // The pre-release label; the build part after '+' is never kept.
  std::optional<std::string> pre;

  bool operator==(const Version&) const = default;
};

std::optional<Version> lire_version(std::string_view texte);
// True when a is a version strictly newer than b; false when either is not a version.
bool version_plus_recente(std::string_view a, std::string_view b);

}  // namespace zarn
