#include "types/texte.hpp"

#include <algorithm>
#include <array>
#include <bitset>

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>

#include "types/accents.hpp"
#include "types/casse.hpp"
#include "types/utf8.hpp"

namespace zarn {

namespace {

constexpr std::string_view POINTS = "\u2026";

bool blanc(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE); }

// Full lower-case mapping of the whole text (one character may become several; a final
// capital sigma becomes the final small sigma).
std::u32string minuscules(const std::u32string& texte) {
  auto u =
      icu::UnicodeString::fromUTF32(reinterpret_cast<const UChar32*>(texte.data()), static_cast<int32_t>(texte.size()));
  u.toLower(icu::Locale::getRoot());
  std::u32string sortie;
  sortie.reserve(static_cast<std::size_t>(u.length()));
  for (int32_t i = 0; i < u.length(); i = u.moveIndex32(i, 1)) sortie += static_cast<char32_t>(u.char32At(i));
  return sortie;
}

// The first character of the full lower-case mapping of one character.
char32_t premiere_minuscule(char32_t c) {
  char32_t m[3];
  minuscules_caractere(c, m);
  return m[0];
}

std::u32string sans_blancs_aux_bords(const std::u32string& texte) {
  std::size_t debut = 0, fin = texte.size();
  while (debut < fin && blanc(texte[debut])) ++debut;
  while (fin > debut && blanc(texte[fin - 1])) --fin;
  return texte.substr(debut, fin - debut);
}

std::string en_utf8(const std::u32string& texte, std::size_t debut = 0, std::size_t n = std::u32string::npos) {
  std::string sortie;
  const std::size_t fin = n == std::u32string::npos ? texte.size() : std::min(texte.size(), debut + n);
  sortie.reserve(fin - debut);
  for (std::size_t i = debut; i < fin; ++i) utf8::ajouter(sortie, texte[i]);
  return sortie;
}

// The 40 letters a name search folds to their small plain letter. One character for one, so
// æ œ ß stay; ã ì ò õ stay as well, as the search results the author knows were found so.
constexpr std::u32string_view ACCENTS_RECHERCHE = U"ÀÁÂÄàáâäÇçÈÉÊËèéêëÍÎÏíîïÑñÓÔÖóôöÙÚÛÜùúûü";

char32_t lettre_de_recherche(char32_t c) {
  const char32_t l = sans_accent_parmi(c, ACCENTS_RECHERCHE);
  return l >= U'A' && l <= U'Z' ? l + (U'a' - U'A') : l;
}

// Field keys are stored in the projects: the letters their saved keys were made with (ì ò end a
// word there), ß as one s.
constexpr std::u32string_view ACCENTS_CLE = U"àáâãäçèéêëíîïñóôõöùúûü";

// The small letters that a field key keeps as a plain ASCII letter.
char lettre_de_cle(char32_t c) {
  if ((c >= U'a' && c <= U'z') || (c >= U'0' && c <= U'9')) return static_cast<char>(c);
  if (c == U'ß') return 's';
  return static_cast<char>(sans_accent_parmi(c, ACCENTS_CLE));
}

// The replacements of plier_texte, applied after lower-casing: the common accents, and œ æ ß
// written out so that "Cœur" and "coeur" name the same thing.
std::string_view remplacement_pliage(char32_t c) {
  switch (c) {
    case U'ß': return "ss";
    case U'æ': return "ae";
    case U'œ': return "oe";
    default: return texte_sans_accent_parmi(c, ACCENTS_COURANTS);
  }
}

// The keywords are French words and romanised Japanese ones (ō, ū): these are the letters the
// keyword lists were written with.
constexpr std::u32string_view ACCENTS_MOTS_CLES = U"àáâäçèéêëíîïóôöōùúûüū";

// The replacements of plier_mots_cles, applied after lower-casing; an empty view for the
// characters that are copied or become a space.
std::string_view remplacement_mots_cles(char32_t c) {
  switch (c) {
    case U'-':
    case U'_': return "-";
    case U'`':
    case U'\u2018':
    case U'\u2019': return "'";
    case U'æ': return "ae";
    case U'œ': return "oe";
    default: return texte_sans_accent_parmi(c, ACCENTS_MOTS_CLES);
  }
}

}  // namespace

std::string normaliser_recherche(std::string_view texte) {
  // ASCII by runs through a table: the checker folds whole stories through here.
  static constexpr auto ASCII = [] {
    std::array<char, 128> t{};
    for (int o = 0; o < 128; ++o)
      t[static_cast<std::size_t>(o)] = (o >= 'A' && o <= 'Z')                             ? static_cast<char>(o + 32)
                                       : (o >= 'a' && o <= 'z') || (o >= '0' && o <= '9') ? static_cast<char>(o)
                                                                                          : ' ';
    return t;
  }();
  std::string sortie;
  sortie.reserve(texte.size());
  for (std::size_t i = 0; i < texte.size();) {
    std::size_t fin = i;
    while (fin < texte.size() && static_cast<unsigned char>(texte[fin]) < 0x80) ++fin;
    if (fin > i) {
      const std::size_t debut = sortie.size();
      sortie.resize(debut + (fin - i));
      char* o = sortie.data() + debut;
      for (std::size_t k = i; k < fin; ++k) *o++ = ASCII[static_cast<unsigned char>(texte[k])];
      i = fin;
      continue;
    }
    const char32_t c = utf8::suivant(texte, i);
    if (char32_t l = lettre_de_recherche(c))
      utf8::ajouter(sortie, l);
    else if (alphanumerique(c))
      utf8::ajouter(sortie, premiere_minuscule(c));
    else
      sortie += ' ';
  }
  return sortie;
}

std::string cle_de_libelle(std::string_view libelle) {
  std::string cle;
  for (char32_t c : minuscules(sans_blancs_aux_bords(utf8::decoder(libelle)))) {
    if (char l = lettre_de_cle(c))
      cle += l;
    else if (!cle.empty() && cle.back() != '_')
      cle += '_';
  }
  while (!cle.empty() && cle.back() == '_') cle.pop_back();
  if (cle.empty()) return "champ";
  if (cle.size() > 40) cle.resize(40);
  return cle;
}

std::string texte_court(std::string_view texte, std::size_t max) {
  std::u32string joint;
  bool espace = false;
  for (char32_t c : utf8::decoder(texte)) {
    if (blanc(c)) {
      espace = !joint.empty();
      continue;
    }
    if (espace) joint += U' ';
    espace = false;
    joint += c;
  }
  if (joint.size() <= max) return en_utf8(joint);
  return en_utf8(joint, 0, max) + std::string(POINTS);
}

std::string nom_numerote(std::string_view nom, std::uint64_t index) {
  std::string sortie(nom);
  sortie += '.';
  // index + 1 without overflow at the top of the range.
  sortie += index == UINT64_MAX ? std::string("18446744073709551616") : std::to_string(index + 1);
  return sortie;
}

std::string plier_texte(std::string_view texte) {
  std::string sortie;
  sortie.reserve(texte.size());
  bool espace = false;
  for (char32_t c : minuscules(utf8::decoder(texte))) {
    std::string_view r = remplacement_pliage(c);
    if (r.empty() && !alphanumerique(c)) {
      espace = !sortie.empty();
      continue;
    }
    if (espace) sortie += ' ';
    espace = false;
    if (r.empty())
      utf8::ajouter(sortie, c);
    else
      sortie += r;
  }
  return sortie;
}

std::string plier_mots_cles(std::string_view texte) {
  std::string sortie;
  sortie.reserve(texte.size());
  std::size_t i = 0;
  while (i < texte.size()) {
    char32_t minuscules[3];
    const std::size_t n = minuscules_caractere(utf8::suivant(texte, i), minuscules);
    for (std::size_t k = 0; k < n; ++k) {
      const char32_t c = minuscules[k];
      if (std::string_view r = remplacement_mots_cles(c); !r.empty())
        sortie += r;
      else if (c == U'\'' || alphanumerique(c))
        utf8::ajouter(sortie, c);
      else
        sortie += ' ';
    }
  }
  return sortie;
}

std::string_view rogner(std::string_view t, std::string_view blancs) {
  const auto debut = t.find_first_not_of(blancs);
  if (debut == std::string_view::npos) return {};
  return t.substr(debut, t.find_last_not_of(blancs) - debut + 1);
}

namespace {

bool alphanumerique_unicode(char32_t c) {
  const auto u = static_cast<UChar32>(c);
  if (u_hasBinaryProperty(u, UCHAR_ALPHABETIC)) return true;
  const auto cat = u_charType(u);
  return cat == U_DECIMAL_DIGIT_NUMBER || cat == U_LETTER_NUMBER || cat == U_OTHER_NUMBER;
}

// The scripts below U+3000 looked up once: the manuscript analysis asks about every accented
// letter of a novel, and Unicode's property calls cost more than the rest of a token.
constexpr char32_t LIMITE_TABLE_LETTRES = 0x3000;
const std::bitset<LIMITE_TABLE_LETTRES>& table_alphanumerique() {
  static const std::bitset<LIMITE_TABLE_LETTRES> table = [] {
    std::bitset<LIMITE_TABLE_LETTRES> t;
    for (char32_t c = 0; c < LIMITE_TABLE_LETTRES; ++c) t[c] = alphanumerique_unicode(c);
    return t;
  }();
  return table;
}

}  // namespace

bool alphanumerique(char32_t c) {
  if (c < 0x80) return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9');
  if (c < LIMITE_TABLE_LETTRES) return table_alphanumerique()[c];
  return alphanumerique_unicode(c);
}

std::string_view premiers_caracteres(std::string_view texte, std::size_t n) {
  std::size_t i = 0;
  for (std::size_t compte = 0; compte < n && i < texte.size(); ++compte) {
    const std::size_t l = utf8::longueur_sequence(texte, i);
    i += l == 0 ? 1 : l;
  }
  return texte.substr(0, i);
}

std::string couper_texte(std::string_view texte, std::size_t n) {
  const std::u32string net = sans_blancs_aux_bords(utf8::decoder(texte));
  if (net.size() <= n) return en_utf8(net);
  if (n == 0) return {};
  return en_utf8(net, 0, n - 1) + std::string(POINTS);
}

std::string sans_controles(std::string_view texte) {
  std::string s;
  s.reserve(texte.size());
  for (std::size_t i = 0; i < texte.size(); ++i) {
    const auto o = static_cast<unsigned char>(texte[i]);
    if ((o < 0x20 && o != '\t' && o != '\n') || o == 0x7F) continue;
    // U+0080 to U+009F: 0xC2 followed by 0x80 to 0x9F.
    if (o == 0xC2 && i + 1 < texte.size() && static_cast<unsigned char>(texte[i + 1]) <= 0x9F &&
        static_cast<unsigned char>(texte[i + 1]) >= 0x80) {
      ++i;
      continue;
    }
    s += texte[i];
  }
  return s;
}

}  // namespace zarn
