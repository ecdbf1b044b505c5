#pragma once
// The unsigned decimals of the sync state (clock parts, reception positions, sent marks): digits
// only, with at most one leading "+", within the range of N.
#include <charconv>
#include <optional>
#include <string_view>

namespace zarn::synchro {

template <class N>
std::optional<N> lire_decimal(std::string_view texte) {
  if (texte.starts_with('+')) texte.remove_prefix(1);
  if (texte.empty() || texte.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  N n{};
  const auto [fin, ec] = std::from_chars(texte.data(), texte.data() + texte.size(), n);
  if (ec != std::errc{} || fin != texte.data() + texte.size()) return std::nullopt;
  return n;
}

}  // namespace zarn::synchro
