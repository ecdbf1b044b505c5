/*
 * Parses version texts into one to three numbers and an optional pre-release label, and orders two
 * such texts. The comparison parses both sides first, so a malformed text gives false instead of
 * an error. Numbers left out stay zero, which makes "1.2" and "1.2.0" equal.
 */
#include "types/version.hpp"

#include <array>
#include <charconv>

#include "types/casse.hpp"

namespace zarn {

namespace {

std::optional<std::uint64_t> nombre(std::string_view partie) {
  if (partie.empty()) return std::nullopt;
  for (char c : partie) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  std::uint64_t valeur = 0;
  auto [fin, erreur] = std::from_chars(partie.data(), partie.data() + partie.size(), valeur);
  // A number too large for 64 bits is reported as an error here, so it is refused, not wrapped.
  if (erreur != std::errc{} || fin != partie.data() + partie.size()) return std::nullopt;
  return valeur;
}

}  // namespace

std::optional<Version> lire_version(std::string_view texte) {
  auto t = retirer_blancs_unicode(texte);
  if (!t.empty() && (t.front() == 'v' || t.front() == 'V')) t.remove_prefix(1);
  // The build part goes before the search for '-', otherwise "1.2.0+a-b" would yield the label
  // "b".
  if (auto plus = t.find('+'); plus != std::string_view::npos) t = t.substr(0, plus);

  Version v;
  if (auto tiret = t.find('-'); tiret != std::string_view::npos) {
    if (tiret + 1 == t.size()) return std::nullopt;
    v.pre = std::string(t.substr(tiret + 1));
    t = t.substr(0, tiret);
  }

  std::array<std::uint64_t*, 3> champs{&v.majeur, &v.mineur, &v.correctif};
  std::size_t rang = 0;
  while (true) {
    if (rang == champs.size()) return std::nullopt;
    auto point = t.find('.');
    auto n = nombre(t.substr(0, point));
    if (!n) return std::nullopt;
    *champs[rang++] = *n;
    if (point == std::string_view::npos) break;
    t.remove_prefix(point + 1);
  }
  return v;
}

bool version_plus_recente(std::string_view a, std::string_view b) {
  auto va = lire_version(a);
  auto vb = lire_version(b);
  if (!va || !vb) return false;
  if (va->majeur != vb->majeur) return va->majeur > vb->majeur;
  if (va->mineur != vb->mineur) return va->mineur > vb->mineur;
  if (va->correctif != vb->correctif) return va->correctif > vb->correctif;
  // With equal numbers, a release is newer than its pre-releases: "1.0.0" beats "1.0.0-rc", not
  // the reverse.
  if (!va->pre) return vb->pre.has_value();
  if (!vb->pre) return false;
  // Byte order: char_traits<char> compares as unsigned char.
  return *va->pre > *vb->pre;
}

}  // namespace zarn
