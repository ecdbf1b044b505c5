#include "types/casse.hpp"

#include "types/texte.hpp"

#include "types/utf8.hpp"

#include <cstdint>

#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/locid.h>
#include <unicode/utf8.h>

namespace zarn {

std::string_view retirer_blancs_unicode(std::string_view texte) {
  const auto* octets = reinterpret_cast<const std::uint8_t*>(texte.data());
  const auto longueur = static_cast<std::int32_t>(texte.size());
  std::int32_t debut = 0;
  while (debut < longueur) {
    std::int32_t suivant = debut;
    UChar32 c;
    U8_NEXT(octets, suivant, longueur, c);
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    debut = suivant;
  }
  std::int32_t fin = longueur;
  while (fin > debut) {
    std::int32_t precedent = fin;
    UChar32 c;
    U8_PREV(octets, debut, precedent, c);
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    fin = precedent;
  }
  return texte.substr(static_cast<std::size_t>(debut), static_cast<std::size_t>(fin - debut));
}

std::string nettoyer_champ(std::string_view texte, std::size_t n) {
  return std::string(premiers_caracteres(retirer_blancs_unicode(texte), n));
}

std::string minuscules_unicode(std::string_view texte) {
  auto chaine = icu::UnicodeString::fromUTF8(icu::StringPiece(texte.data(), static_cast<std::int32_t>(texte.size())));
  chaine.toLower(icu::Locale::getRoot());
  std::string sortie;
  chaine.toUTF8String(sortie);
  return sortie;
}

}  // namespace zarn
