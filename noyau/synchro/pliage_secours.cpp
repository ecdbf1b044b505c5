#include "noyau/synchro/pliage_secours.hpp"

#include "types/utf8.hpp"

namespace zarn::synchro {

namespace {

char32_t lettre_simple(char32_t c) {
  switch (c) {
    case U'à':
    case U'â':
    case U'ä': return U'a';
    case U'ç': return U'c';
    case U'è':
    case U'é':
    case U'ê':
    case U'ë': return U'e';
    case U'î':
    case U'ï': return U'i';
    case U'ô':
    case U'ö': return U'o';
    case U'ù':
    case U'û':
    case U'ü': return U'u';
    default: return c;
  }
}

}  // namespace

std::string plier_mot_secours(std::string_view mot) {
  std::string sortie;
  sortie.reserve(mot.size());
  for (std::size_t i = 0; i < mot.size();) {
    const std::size_t debut = i;
    const char32_t c = utf8::suivant(mot, i);
    if (c >= 0x300 && c <= 0x36F) continue;
    const char32_t simple = lettre_simple(c);
    if (simple == c)
      sortie.append(mot.substr(debut, i - debut));  // as given, invalid bytes included
    else
      utf8::ajouter(sortie, simple);
  }
  return sortie;
}

}  // namespace zarn::synchro
