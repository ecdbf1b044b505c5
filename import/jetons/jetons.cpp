/*
 * Cuts a text into word tokens in one pass from left to right. decouper_jetons finds where a word
 * starts and ends and hands its byte range to Decoupeur, where mot deals with the apostrophe,
 * traits with the hyphens, and jeton builds and stores the token. The Decoupeur carries the
 * current line and the sentence-opening flag from word to word, so both must be up to date before
 * a word is handed over.
 */
#include "import/jetons/jetons.hpp"

#include "import/jetons/listes.hpp"
#include "import/jetons/pliage.hpp"
#include "types/texte.hpp"
#include "types/utf8.hpp"

namespace zarn::manuscrit {

namespace {

constexpr char32_t APOSTROPHE_COURBE = U'\u2019';
constexpr char32_t POINTS = U'\u2026';

// The character at i (ASCII without decoding) and i moved past it.
char32_t lire(std::string_view t, std::size_t& i) {
  const auto o = static_cast<unsigned char>(t[i]);
  if (o < 0x80) {
    ++i;
    return o;
  }
  return utf8::suivant(t, i);
}

// Looks ahead without consuming: i is a copy, and the 0 given at the end of the text fails alnum,
// so a trailing apostrophe or hyphen does not join the word.
char32_t caractere_a(std::string_view t, std::size_t i) { return i < t.size() ? lire(t, i) : 0; }

bool alnum(char32_t c) { return c != 0 && alphanumerique(c); }

struct Decoupeur {
  std::string_view texte;
  std::uint32_t ligne;
  bool debut_phrase = true;
  std::vector<JetonTexte> jetons;

  // A token of the bytes [debut, fin) of the text.
  void jeton(std::size_t debut, std::size_t fin, bool elide) {
    const std::string_view piece = texte.substr(debut, fin - debut);
    JetonTexte j;
    j.mot = aplatir_texte(piece);
    j.debut = debut;
    j.fin = fin;
    j.ligne = ligne;
    j.elide = elide;
    j.debut_phrase = debut_phrase;
    bool chiffres = true;
    std::uint64_t valeur = 0;
    bool deborde = false;
    std::size_t lettres = 0, capitales = 0;
    bool premier = true;
    for (std::size_t i = 0; i < piece.size();) {
      const char32_t c = lire(piece, i);
      if (c >= U'0' && c <= U'9') {
        const std::uint64_t chiffre = c - U'0';
        // Tested before multiplying: after 1844674407370955161 a digit 5 still fits and gives
        // UINT64_MAX, while a 6 does not. The wrapped value is then discarded, as nombre stays
        // empty.
        if (valeur > (UINT64_MAX - chiffre) / 10) deborde = true;
        valeur = valeur * 10 + chiffre;
      } else {
        chiffres = false;
      }
      const bool haute = majuscule(c);
      if (premier && !elide) j.majuscule = haute;
      premier = false;
      if (lettre(c)) {
        ++lettres;
        capitales += haute;
      }
    }
    if (chiffres && !deborde) j.nombre = valeur;
    // Digits are not counted, so R2D2 qualifies with two capitals out of two letters, while a lone
    // A does not.
    j.capitales = !elide && lettres >= 2 && capitales == lettres;
    // An elided head leaves the flag up: in L'épée at the start of a sentence, both l' and epee
    // open it.
    if (!elide) debut_phrase = false;
    jetons.push_back(std::move(j));
  }

  // Hyphens, at the first one: an honorific after a capitalised name is dropped, a speech or
  // gesture verb is split from the last piece of what follows; anything else is one token.
  void traits(std::size_t debut, std::size_t fin) {
    const std::string_view piece = texte.substr(debut, fin - debut);
    const std::size_t trait = piece.find('-');
    if (trait == std::string_view::npos) return jeton(debut, fin, false);
    const std::string_view tete = piece.substr(0, trait);
    const std::string_view queue = piece.substr(trait + 1);
    std::size_t i = 0;
    // The whole rest must be an honorific: Aiko-chan leaves Aiko, but Aiko-chan-sama looks up
    // chan-sama and stays one token.
    if ((listes_du_mot(aplatir_texte(queue)) & MOT_HONORIFIQUE) && !tete.empty() && majuscule(lire(piece, i)))
      return jeton(debut, debut + trait, false);
    if (listes_du_mot(aplatir_texte(tete)) & (MOT_PAROLE | MOT_GESTE)) {
      jeton(debut, debut + trait, false);
      // With two hyphens, as in murmura-t-il, the middle piece falls between the two tokens and is
      // lost.
      const std::size_t dernier = piece.rfind('-');
      return jeton(debut + dernier + 1, fin, false);
    }
    jeton(debut, fin, false);
  }

  // A whole word: the possessive 's, an elided head, or the hyphens.
  void mot(std::size_t debut, std::size_t fin) {
    const std::string_view piece = texte.substr(debut, fin - debut);
    std::size_t apostrophe = std::string_view::npos, largeur = 0;
    for (std::size_t i = 0; i < piece.size();) {
      const std::size_t ici = i;
      const char32_t c = lire(piece, i);
      if (c == U'\'' || c == APOSTROPHE_COURBE) {
        apostrophe = ici;
        largeur = i - ici;
        break;
      }
    }
    if (apostrophe == std::string_view::npos) return traits(debut, fin);
    const std::string_view tete = piece.substr(0, apostrophe);
    const std::string_view queue = piece.substr(apostrophe + largeur);
    const std::size_t caracteres_tete = longueur(tete);
    // The minimum of two characters turns it's into it, yet leaves l's to the elision below.
    if ((queue == "s" || queue == "S") && caracteres_tete >= 2) return jeton(debut, debut + apostrophe, false);
    // The length is in characters, not bytes. aujourd'hui has a seven-letter head that is not
    // listed as an elision, so it stays whole.
    if (caracteres_tete <= 2 || (listes_du_mot(aplatir_texte(tete)) & MOT_ELISION)) {
      jeton(debut, debut + apostrophe + largeur, true);
      return traits(debut + apostrophe + largeur, fin);
    }
    traits(debut, fin);
  }
};

}  // namespace

TexteDecoupe decouper_jetons(std::string_view texte, std::uint32_t ligne_depart, bool compter_lignes) {
  Decoupeur d{texte, ligne_depart, true, {}};
  d.jetons.reserve(texte.size() / 6);
  std::size_t i = 0;
  while (i < texte.size()) {
    const std::size_t debut = i;
    const char32_t c = lire(texte, i);
    if (!alnum(c)) {
      if (c == U'\n') {
        if (compter_lignes) ++d.ligne;
        d.debut_phrase = true;
      } else if (c == U'!' || c == U'.' || c == U':' || c == U'?' || c == POINTS) {
        d.debut_phrase = true;
      }
      continue;
    }
    // The word runs over letters and digits, and over ' - ’ followed by one.
    while (i < texte.size()) {
      std::size_t j = i;
      const char32_t suivant = lire(texte, j);
      if (alnum(suivant)) {
        i = j;
        continue;
      }
      if ((suivant == U'\'' || suivant == U'-' || suivant == APOSTROPHE_COURBE) && alnum(caractere_a(texte, j))) {
        i = j;
        continue;
      }
      // i stays on the character that ended the word, so the outer loop still sees a line feed or
      // a full stop there.
      break;
    }
    d.mot(debut, i);
  }
  return {std::move(d.jetons), d.ligne};
}

}  // namespace zarn::manuscrit
