#pragma once
// The query of a link a sign-in hands the browser, read the way the page at the other end reads it.
#include <map>
#include <string>
#include <string_view>

#include "types/url.hpp"

namespace zarn::test {

// The pairs after the first '?', percent-decoded; a repeated name keeps its last value. Nothing for a
// query that does not read.
inline std::map<std::string, std::string> parametres_lien(const std::string& adresse) {
  std::map<std::string, std::string> p;
  const auto q = adresse.find('?');
  const auto lus = lire_requete(q == std::string::npos ? std::string_view{} : std::string_view(adresse).substr(q + 1));
  if (lus)
    for (const auto& [n, v] : *lus) p[n] = v;
  return p;
}

}  // namespace zarn::test
