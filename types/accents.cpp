/*
 * Reduces accented letters to their plain letter through ICU's canonical decomposition, keeping
 * only its first character.
 */
#include "types/accents.hpp"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

namespace zarn {

char32_t sans_accent(char32_t c) {
  UErrorCode err = U_ZERO_ERROR;
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(err);
  icu::UnicodeString decomposition;
  if (U_FAILURE(err) || !nfd->getDecomposition(static_cast<UChar32>(c), decomposition) || decomposition.isEmpty())
    return c;
  return static_cast<char32_t>(decomposition.char32At(0));
}

std::string_view texte_sans_accent_parmi(char32_t c, std::u32string_view lettres) {
  static constexpr std::string_view ALPHABET = "abcdefghijklmnopqrstuvwxyz";
  const char32_t l = sans_accent_parmi(c, lettres);
  // An unlisted letter arrives as 0 and fails this test too. The view returned points into static
  // storage, so it stays valid.
  if (l < U'a' || l > U'z') return {};
  return ALPHABET.substr(l - U'a', 1);
}

}  // namespace zarn
