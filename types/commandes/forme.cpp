/*
 * Folds free text to a plain lower-case form and cuts it into words, so that sentences can be
 * matched byte by byte. normaliser_commande decodes UTF-8, lowers one character at a time with
 * minuscule, passes the results through replier and appends what is kept with ajouter_utf8.
 * mots_phrase cuts that form with pieces and filters the words. contient_mot and mot_convient do
 * no folding themselves, so both of their arguments must already be in the same form.
 */
#include "types/commandes/forme.hpp"

#include <algorithm>

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include "types/accents.hpp"

namespace zarn {

namespace {

void ajouter_utf8(std::string& sortie, UChar32 c) {
  char tampon[U8_MAX_LENGTH];
  int32_t n = 0;
  UBool erreur = false;
  U8_APPEND(tampon, n, U8_MAX_LENGTH, c, erreur);
  if (!erreur) sortie.append(tampon, static_cast<std::size_t>(n));
}

// Full lower case of one character taken alone (so no final-sigma context): may give several.
int32_t minuscule(UChar32 c, UChar32 (&sortie)[8]) {
  if (c < 0x80) {
    sortie[0] = (c >= 'A' && c <= 'Z') ? c + 32 : c;
    return 1;
  }
  UChar source[2];
  int32_t longueur = 0;
  U16_APPEND_UNSAFE(source, longueur, c);
  UChar cible[16];
  UErrorCode code = U_ZERO_ERROR;
  const int32_t n = u_strToLower(cible, 16, source, longueur, "", &code);
  // A failed conversion, including a result too long for the buffer, keeps the character as it was
  // instead of losing it.
  if (U_FAILURE(code)) {
    sortie[0] = c;
    return 1;
  }
  int32_t compte = 0;
  for (int32_t i = 0; i < n && compte < 8;) {
    UChar32 r;
    U16_NEXT(cible, i, n, r);
    sortie[compte++] = r;
  }
  return compte;
}

// The letter a character folds to, the character itself when kept, or a space.
UChar32 replier(UChar32 c) {
  if (const char32_t l = sans_accent_parmi(static_cast<char32_t>(c), ACCENTS_COURANTS)) return static_cast<UChar32>(l);
  // œ as one o ("cœur" gives "cour"): the command catalogue's words are written in that form.
  if (c == 0x153) return 'o';
  // The hyphen is kept ahead of the ASCII test below, which would turn it into a space and split
  // "sous-branche" in two.
  if (c == '-') return c;
  if (c < 0x80) return ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) ? c : ' ';
  if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) return c;
  const int8_t genre = u_charType(c);
  if (genre == U_DECIMAL_DIGIT_NUMBER || genre == U_LETTER_NUMBER || genre == U_OTHER_NUMBER) return c;
  return ' ';
}

}  // namespace

std::string normaliser_commande(std::string_view texte) {
  std::string sortie;
  sortie.reserve(texte.size());
  bool espace_en_attente = false;
  const auto* octets = reinterpret_cast<const uint8_t*>(texte.data());
  const auto taille = static_cast<int32_t>(texte.size());
  for (int32_t i = 0; i < taille;) {
    UChar32 c;
    U8_NEXT(octets, i, taille, c);
    UChar32 minuscules[8];
    const int32_t n = c < 0 ? 0 : minuscule(c, minuscules);
    if (n == 0) {  // invalid bytes count as punctuation
      espace_en_attente = true;
      continue;
    }
    for (int32_t k = 0; k < n; ++k) {
      const UChar32 r = replier(minuscules[k]);
      if (r == ' ') {
        espace_en_attente = true;
        continue;
      }
      // A space is written only when another kept character follows, so the result has no leading,
      // trailing or doubled space: "  Le  Plan !" gives "le plan".
      if (espace_en_attente && !sortie.empty()) sortie.push_back(' ');
      espace_en_attente = false;
      ajouter_utf8(sortie, r);
    }
  }
  return sortie;
}

bool mot_convient(std::string_view mot, std::string_view piece) {
  if (piece == mot) return true;
  // The length floor stops short words from matching by prefix: "lien" fits "liens", but "arc"
  // does not fit "arcs".
  if (mot.size() < 4 || piece.size() < 4) return false;
  return piece.starts_with(mot) || mot.starts_with(piece);
}

std::vector<std::string_view> pieces(std::string_view texte) {
  std::vector<std::string_view> resultat;
  const auto* octets = reinterpret_cast<const uint8_t*>(texte.data());
  const auto taille = static_cast<int32_t>(texte.size());
  // -1 means that no piece is open; otherwise this is the byte offset where the current piece
  // began.
  int32_t debut = -1;
  for (int32_t i = 0; i < taille;) {
    const int32_t avant = i;
    UChar32 c;
    U8_NEXT(octets, i, taille, c);
    const bool blanc = c < 0 ? false : c < 0x80 ? (c == ' ' || (c >= 9 && c <= 13)) : bool(u_isUWhiteSpace(c));
    if (blanc) {
      if (debut >= 0) resultat.push_back(texte.substr(debut, avant - debut));
      debut = -1;
    } else if (debut < 0) {
      debut = avant;
    }
  }
  if (debut >= 0) resultat.push_back(texte.substr(debut));
  return resultat;
}

bool contient_mot(std::string_view mot, std::string_view texte) {
  for (std::string_view p : pieces(texte)) {
    if (mot_convient(mot, p)) return true;
  }
  return false;
}

std::vector<std::string> mots_phrase(std::string_view phrase) {
  const std::string forme = normaliser_commande(phrase);
  std::vector<std::string> mots;
  // The pieces are views into the local forme, so they are copied into strings before it is
  // destroyed.
  for (std::string_view p : pieces(forme)) {
    // The size is in bytes, so a lone digit goes too: "chapitre 3" leaves only "chapitre".
    if (p.size() < 2) continue;
    if (std::find(MOTS_VIDES.begin(), MOTS_VIDES.end(), p) != MOTS_VIDES.end()) continue;
    mots.emplace_back(p);
  }
  return mots;
}

}  // namespace zarn
