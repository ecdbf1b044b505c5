#pragma once
// Replies written in one pass into a string, for views too large to build as a JSON value first
// (a long story's characters map is a megabyte). Same output as the one writer (types/json.hpp):
// compact, UTF-8 as is, the same escapes. A record gets `void ecrire_json(std::string&, const R&)`
// beside its definition, writing its keys in the reply's order; lists and optional values
// compose through the overloads below.
#include <charconv>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "types/enumerations.hpp"
#include "types/json.hpp"

namespace zarn {

inline void ecrire_json(std::string& s, std::string_view texte) { json::ajouter_texte(s, texte); }
inline void ecrire_json(std::string& s, const std::string& texte) { json::ajouter_texte(s, texte); }
inline void ecrire_json(std::string& s, bool b) { s += b ? "true" : "false"; }
template <class N>
requires(std::is_integral_v<N> && !std::is_same_v<N, bool>) void ecrire_json(std::string& s, N n) {
  char tampon[24];
  const auto fin = std::to_chars(tampon, tampon + sizeof tampon, n).ptr;
  s.append(tampon, fin);
}

// A value of a keyed enumeration: its key.
template <EnumerationCles E>
void ecrire_json(std::string& s, E valeur) {
  json::ajouter_texte(s, cle(valeur));
}

template <class T>
void ecrire_json(std::string& s, const std::optional<T>& valeur) {
  if (valeur)
    ecrire_json(s, *valeur);
  else
    s += "null";
}

template <class T>
void ecrire_json(std::string& s, const std::vector<T>& liste) {
  s += '[';
  for (std::size_t i = 0; i < liste.size(); ++i) {
    if (i > 0) s += ',';
    ecrire_json(s, liste[i]);
  }
  s += ']';
}

// A map keyed by text: an object, keys in the map's (byte) order.
template <class V, class C, class A>
void ecrire_json(std::string& s, const std::map<std::string, V, C, A>& valeurs) {
  s += '{';
  bool premier = true;
  for (const auto& [nom, valeur] : valeurs) {
    if (!premier) s += ',';
    premier = false;
    json::ajouter_texte(s, nom);
    s += ':';
    ecrire_json(s, valeur);
  }
  s += '}';
}

// The key, given with its punctuation (`{"id":` or `,"nom":`), then the value.
template <class T>
void ecrire_champ(std::string& s, std::string_view cle_ponctuee, const T& valeur) {
  s += cle_ponctuee;
  ecrire_json(s, valeur);
}

template <class T>
std::string texte_json(const T& valeur) {
  std::string s;
  ecrire_json(s, valeur);
  return s;
}

}  // namespace zarn
