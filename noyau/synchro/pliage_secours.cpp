#include "noyau/synchro/pliage_secours.hpp"

#include "types/accents.hpp"
#include "types/utf8.hpp"

namespace zarn::synchro {

namespace {

// Only the fifteen accented letters of the French word list: with these, no two of its words
// fold alike (checked when the list is taken), and a phrase written before still reads.
constexpr std::u32string_view ACCENTS_LISTE = U"àâäçèéêëîïôöùûü";

char32_t lettre_simple(char32_t c) {
  const char32_t l = sans_accent_parmi(c, ACCENTS_LISTE);
  return l ? l : c;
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
