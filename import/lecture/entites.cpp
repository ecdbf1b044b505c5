/*
 * Replaces character references with the UTF-8 characters they name, in one pass from left to
 * right. Each "&" is tried as a numeric or named reference, and one that is not recognised stays
 * in the text as written.
 */
#include "import/lecture/entites.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include "types/utf8.hpp"

namespace zarn {

namespace {

// "nbsp" is a plain space here: the readers treat a no-break space as a space everywhere.
constexpr std::array<std::pair<std::string_view, char32_t>, 17> NOMMEES = {{
    {"lt", U'<'},
    {"gt", U'>'},
    {"amp", U'&'},
    {"quot", U'"'},
    {"apos", U'\''},
    {"nbsp", U' '},
    {"laquo", U'\u00AB'},
    {"raquo", U'\u00BB'},
    {"mdash", U'\u2014'},
    {"ndash", U'\u2013'},
    {"rsquo", U'\u2019'},
    {"lsquo", U'\u2018'},
    {"hellip", U'\u2026'},
    {"eacute", U'\u00E9'},
    {"egrave", U'\u00E8'},
    {"agrave", U'\u00E0'},
    {"ccedil", U'\u00E7'},
}};

// Longest name between "&" and ";", in bytes.
constexpr std::size_t NOM_MAX = 9;

// Letters are valued before the base is checked, so "a" gives 10 in base 16 and nothing in base
// 10.
std::optional<std::uint32_t> chiffre(char c, unsigned base) {
  std::uint32_t v;
  if (c >= '0' && c <= '9')
    v = static_cast<std::uint32_t>(c - '0');
  else if (c >= 'a' && c <= 'f')
    v = static_cast<std::uint32_t>(c - 'a' + 10);
  else if (c >= 'A' && c <= 'F')
    v = static_cast<std::uint32_t>(c - 'A' + 10);
  else
    return std::nullopt;
  if (v >= base) return std::nullopt;
  return v;
}

// An unsigned 32-bit number in the base: one leading "+" allowed, at least one digit.
std::optional<std::uint32_t> nombre(std::string_view s, unsigned base) {
  if (s.starts_with('+')) s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (const char c : s) {
    const auto d = chiffre(c, base);
    if (!d) return std::nullopt;
    v = v * base + *d;
    // Checked after each digit, so the 64-bit value cannot overflow however long the number is.
    if (v > 0xFFFFFFFFu) return std::nullopt;
  }
  return static_cast<std::uint32_t>(v);
}

// Names are matched with their case. Only the name "nbsp" becomes a plain space: "#160" gives
// U+00A0 itself.
std::optional<char32_t> reference(std::string_view nom) {
  if (nom.starts_with('#')) {
    nom.remove_prefix(1);
    std::optional<std::uint32_t> v;
    if (nom.starts_with('x') || nom.starts_with('X'))
      v = nombre(nom.substr(1), 16);
    else
      v = nombre(nom, 10);
    // Surrogates and values past U+10FFFF are not characters that UTF-8 can encode.
    if (!v || *v > 0x10FFFF || (*v >= 0xD800 && *v <= 0xDFFF)) return std::nullopt;
    return static_cast<char32_t>(*v);
  }
  for (const auto& [n, c] : NOMMEES)
    if (n == nom) return c;
  return std::nullopt;
}

}  // namespace

void ajouter_entites_decodees(std::string& sortie, std::string_view t) {
  std::size_t pos = 0;
  while (pos < t.size()) {
    const std::size_t amp = t.find('&', pos);
    if (amp == std::string_view::npos) break;
    sortie.append(t.substr(pos, amp - pos));
    // Only a ";" within reach can close a name; looking no further keeps the pass linear.
    const std::size_t pv = t.substr(amp + 1, NOM_MAX + 1).find(';');
    if (pv != std::string_view::npos) {
      if (const auto c = reference(t.substr(amp + 1, pv))) {
        utf8::ajouter(sortie, *c);
        // Skips "&", the name and ";": in "a&lt;b", amp is 1 and pv is 2, so the scan resumes at
        // 5, on "b". The decoded character is not read again, so "&amp;lt;" gives "&lt;".
        pos = amp + pv + 2;
        continue;
      }
    }
    // Only the "&" is passed over, so a reference right behind it is still found: "&&lt;" gives
    // "&<".
    sortie += '&';
    pos = amp + 1;
  }
  sortie.append(t.substr(pos));
}

std::string decoder_entites(std::string_view texte) {
  if (texte.find('&') == std::string_view::npos) return std::string(texte);
  std::string sortie;
  // A reference is never shorter than the UTF-8 form of its character, so the source size is
  // enough.
  sortie.reserve(texte.size());
  ajouter_entites_decodees(sortie, texte);
  return sortie;
}

}  // namespace zarn
