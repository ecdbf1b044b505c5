#pragma once
// The version of a stored record as a screen reads it: a digest of the record's written form, so
// that any change of it moves the version, whoever made it (this program, another device's sync,
// another program), with nothing kept beside the row. A screen sends it back with a write over
// what it read, and a write over a version that is no longer the stored one is refused instead of
// replacing what was saved since (serveur/communs/version_lue.hpp).
#include <string>
#include <string_view>
#include <vector>

#include "types/json_enregistrement.hpp"

namespace zarn {

// 32 lower-case hexadecimal digits.
std::string version_enregistrement(std::string_view forme);

// A record's version: the digest of its one JSON mapping.
template <EnregistrementJson R>
std::string version_de(const R& r) {
  std::string texte;
  ecrire_json(texte, r);
  return version_enregistrement(texte);
}

// A record written as its mapping gives it, with its version last ("version").
template <EnregistrementJson R>
struct AvecVersion {
  const R* r;
};
template <EnregistrementJson R>
void champs_json(EcrivainJson& e, const AvecVersion<R>& v) {
  champs_json(e, *v.r);
  e("version", version_de(*v.r));
}
template <EnregistrementJson R>
AvecVersion<R> avec_version(const R& r) {
  return {&r};
}
template <EnregistrementJson R>
std::vector<AvecVersion<R>> avec_versions(const std::vector<R>& liste) {
  std::vector<AvecVersion<R>> v;
  v.reserve(liste.size());
  for (const auto& r : liste) v.push_back({&r});
  return v;
}

}  // namespace zarn
