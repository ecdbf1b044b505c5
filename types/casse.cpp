/*
 * Wraps ICU for the text steps shared by readers. Trimming walks the UTF-8 bytes in place and
 * returns a view, while case mapping and NFKD go through UTF-16 and build a new string. Case
 * mapping uses the root locale, so results do not depend on the machine's language settings.
 */
#include "types/casse.hpp"

#include <cstdint>

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include "types/texte.hpp"
#include "types/utf8.hpp"

namespace zarn {

// Trims from both ends, one whole character at a time. An ill-formed sequence gives a negative c
// and stops the trim, so broken bytes are kept. For " é " (20 C3 A9 20), debut ends at 1 and fin
// at 3, which leaves the two bytes of é.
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
  // The backward walk is bounded by debut, so in a text of blanks only it does not run and the
  // view is empty.
  while (fin > debut) {
    std::int32_t precedent = fin;
    UChar32 c;
    U8_PREV(octets, debut, precedent, c);
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    fin = precedent;
  }
  return texte.substr(static_cast<std::size_t>(debut), static_cast<std::size_t>(fin - debut));
}

std::size_t minuscules_caractere(char32_t c, char32_t (&sortie)[3]) {
  if (c < 0x80) {
    sortie[0] = c >= U'A' && c <= U'Z' ? c + 32 : c;
    return 1;
  }
  UChar source[2];
  int32_t n = 0;
  // The macro checks nothing: c must be at most U+10FFFF. Above U+FFFF it writes a surrogate pair,
  // hence two units in source.
  U16_APPEND_UNSAFE(source, n, static_cast<UChar32>(c));
  UChar dest[8];
  UErrorCode err = U_ZERO_ERROR;
  const int32_t m = u_strToLower(dest, 8, source, n, "", &err);
  // On failure or an empty result the character stands for itself, so the caller gets at least
  // one.
  if (U_FAILURE(err) || m <= 0) {
    sortie[0] = c;
    return 1;
  }
  std::size_t k = 0;
  // U16_NEXT moves i on by one or two units; the test on k keeps the writes inside sortie. İ gives
  // i then U+0307, so 2 is returned.
  for (int32_t i = 0; i < m && k < 3;) {
    UChar32 x;
    U16_NEXT(dest, i, m, x);
    sortie[k++] = static_cast<char32_t>(x);
  }
  return k;
}

std::string nettoyer_champ(std::string_view texte, std::size_t n) {
  // Trimming comes first so that leading blanks do not use up the n characters. The cut may leave
  // a blank at the end: "ab cd" with n = 3 gives "ab ".
  return std::string(premiers_caracteres(retirer_blancs_unicode(texte), n));
}

// ICU sees the whole text and applies its context rule: a Σ ending a word becomes ς, where
// minuscules_caractere gives σ.
std::string minuscules_unicode(std::string_view texte) {
  auto chaine = icu::UnicodeString::fromUTF8(icu::StringPiece(texte.data(), static_cast<std::int32_t>(texte.size())));
  chaine.toLower(icu::Locale::getRoot());
  std::string sortie;
  chaine.toUTF8String(sortie);
  return sortie;
}

std::string majuscules_unicode(std::string_view texte) {
  auto chaine = icu::UnicodeString::fromUTF8(icu::StringPiece(texte.data(), static_cast<std::int32_t>(texte.size())));
  chaine.toUpper(icu::Locale::getRoot());
  std::string sortie;
  chaine.toUTF8String(sortie);
  return sortie;
}

bool blanc_unicode(char32_t c) { return u_isUWhiteSpace(static_cast<UChar32>(c)) != 0; }

std::string normaliser_nfkd(std::string_view texte) {
  auto chaine = icu::UnicodeString::fromUTF8(icu::StringPiece(texte.data(), static_cast<std::int32_t>(texte.size())));
  UErrorCode err = U_ZERO_ERROR;
  const icu::Normalizer2* nfkd = icu::Normalizer2::getNFKDInstance(err);
  std::string sortie;
  if (U_FAILURE(err)) {
    // ICU's own data is built into the library; without it the text stays as decoded.
    chaine.toUTF8String(sortie);
    return sortie;
  }
  // The instance belongs to ICU and must not be deleted. If normalising fails, the decoded text is
  // returned instead. For example, é becomes e + U+0301 and the ligature ﬁ becomes "fi".
  const icu::UnicodeString normale = nfkd->normalize(chaine, err);
  (U_FAILURE(err) ? chaine : normale).toUTF8String(sortie);
  return sortie;
}

}  // namespace zarn
