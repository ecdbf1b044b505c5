#include "types/ponctuation_dictee.hpp"

#include <span>
#include <vector>

#include "types/casse.hpp"
#include "types/utf8.hpp"

namespace zarn {

namespace {

// French typography's spaces before its high signs, so that a sign never opens a line: a no-break
// space before ":", a narrow one before ";", "!" and "?".
constexpr std::string_view ESPACE_INSECABLE = "\u00a0";
constexpr std::string_view ESPACE_FINE_INSECABLE = "\u202f";

struct Prononce {
  std::string_view phrase;  // lower case, words joined by single spaces
  std::string_view signe;
};

// Each table puts a longer phrase before the shorter one it begins with.
constexpr Prononce FRANCAIS[] = {
    {"nouveau paragraphe", "\n\n"}, {"à la ligne", "\n"},   {"a la ligne", "\n"},   {"point d'interrogation", "?"},
    {"point d'exclamation", "!"},   {"point-virgule", ";"}, {"point virgule", ";"}, {"deux points", ":"},
    {"deux-points", ":"},           {"virgule", ","},       {"point", "."},
};
constexpr Prononce ANGLAIS[] = {
    {"new paragraph", "\n\n"}, {"new line", "\n"},        {"full stop", "."}, {"period", "."},    {"comma", ","},
    {"question mark", "?"},    {"exclamation mark", "!"}, {"colon", ":"},     {"semicolon", ";"},
};
constexpr Prononce ESPAGNOL[] = {
    {"punto y aparte", ".\n"},     {"nueva línea", "\n"}, {"punto y coma", ";"}, {"signo de interrogación", "?"},
    {"signo de exclamación", "!"}, {"dos puntos", ":"},   {"coma", ","},         {"punto", "."},
};
constexpr Prononce PORTUGAIS[] = {
    {"nova linha", "\n"}, {"ponto e vírgula", ";"}, {"ponto de interrogação", "?"}, {"ponto de exclamação", "!"},
    {"dois pontos", ":"}, {"vírgula", ","},         {"ponto final", "."},           {"ponto", "."},
};
constexpr Prononce ALLEMAND[] = {
    {"neuer absatz", "\n\n"}, {"neue zeile", "\n"}, {"fragezeichen", "?"}, {"ausrufezeichen", "!"},
    {"doppelpunkt", ":"},     {"semikolon", ";"},   {"komma", ","},        {"punkt", "."},
};
constexpr Prononce ITALIEN[] = {
    {"a capo", "\n"},
    {"punto e virgola", ";"},
    {"punto interrogativo", "?"},
    {"punto esclamativo", "!"},
    {"due punti", ":"},
    {"virgola", ","},
    {"punto", "."},
};

struct Table {
  std::span<const Prononce> lignes;
  bool francais;
};

Table table_de(std::string_view langue) {
  const std::string_view deux = langue.substr(0, 2);
  if (deux == "en") return {ANGLAIS, false};
  if (deux == "es") return {ESPAGNOL, false};
  if (deux == "pt") return {PORTUGAIS, false};
  if (deux == "de") return {ALLEMAND, false};
  if (deux == "it") return {ITALIEN, false};
  return {FRANCAIS, true};
}

std::vector<std::string_view> couper_aux_blancs(std::string_view texte) {
  std::vector<std::string_view> mots;
  std::size_t debut = std::string_view::npos;
  for (std::size_t i = 0; i < texte.size();) {
    const std::size_t ici = i;
    const char32_t c = utf8::suivant(texte, i);
    if (blanc_unicode(c)) {
      if (debut != std::string_view::npos) mots.push_back(texte.substr(debut, ici - debut));
      debut = std::string_view::npos;
    } else if (debut == std::string_view::npos) {
      debut = ici;
    }
  }
  if (debut != std::string_view::npos) mots.push_back(texte.substr(debut));
  return mots;
}

// Printable ASCII that is neither a letter, a digit nor a space; the hyphen and the apostrophe
// belong to their word.
bool ponctuation_retiree(char c) {
  const bool ponctuation =
      (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') || (c >= '{' && c <= '~');
  return ponctuation && c != '-' && c != '\'';
}

// The word as a phrase compares it: recogniser punctuation off both ends, lower case.
std::string forme_comparee(std::string_view mot) {
  while (!mot.empty() && ponctuation_retiree(mot.front())) mot.remove_prefix(1);
  while (!mot.empty() && ponctuation_retiree(mot.back())) mot.remove_suffix(1);
  return minuscules_unicode(mot);
}

std::size_t nombre_mots(std::string_view phrase) {
  std::size_t k = 1;
  for (char c : phrase) k += c == ' ';
  return k;
}

void retirer_fin(std::string& s, std::string_view lesquels) {
  while (!s.empty() && lesquels.find(s.back()) != std::string_view::npos) s.pop_back();
}

void ajouter_capitalise(std::string& sortie, std::string_view mot) {
  const std::size_t n = utf8::longueur_sequence(mot, 0);
  if (n == 0) {
    sortie += mot;
    return;
  }
  sortie += majuscules_unicode(mot.substr(0, n));
  sortie += mot.substr(n);
}

}  // namespace

std::string appliquer_ponctuation_dictee(std::string_view texte, std::string_view langue) {
  const Table table = table_de(langue);
  const auto mots = couper_aux_blancs(texte);
  std::vector<std::string> formes;
  formes.reserve(mots.size());
  for (auto m : mots) formes.push_back(forme_comparee(m));

  std::string sortie;
  sortie.reserve(texte.size());
  bool capitale = false;
  std::string candidat;
  for (std::size_t pos = 0; pos < mots.size();) {
    const Prononce* trouve = nullptr;
    std::size_t k = 0;
    for (const Prononce& ligne : table.lignes) {
      k = nombre_mots(ligne.phrase);
      if (mots.size() - pos < k) continue;
      candidat.clear();
      for (std::size_t j = 0; j < k; ++j) {
        if (j) candidat += ' ';
        candidat += formes[pos + j];
      }
      if (candidat == ligne.phrase) {
        trouve = &ligne;
        break;
      }
    }
    if (!trouve) {
      if (capitale)
        ajouter_capitalise(sortie, mots[pos]);
      else
        sortie += mots[pos];
      capitale = false;
      sortie += ' ';
      ++pos;
      continue;
    }
    const std::string_view signe = trouve->signe;
    retirer_fin(sortie, " ");
    // A sign takes the place of the comma or full stop before it; a line break keeps it.
    if (signe.front() != '\n') retirer_fin(sortie, ",.");
    // French puts a no-break space before these, so that the sign never opens a line.
    if (table.francais && signe == ":") sortie += ESPACE_INSECABLE;
    if (table.francais && (signe == "?" || signe == "!" || signe == ";")) sortie += ESPACE_FINE_INSECABLE;
    sortie += signe;
    capitale = signe == "." || signe == "!" || signe == "?" || signe.find('\n') != std::string_view::npos;
    if (signe.back() != '\n') sortie += ' ';
    pos += k;
  }
  retirer_fin(sortie, " ");
  return sortie;
}

}  // namespace zarn
