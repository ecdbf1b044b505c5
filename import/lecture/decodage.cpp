#include "import/lecture/decodage.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "types/utf8.hpp"

namespace zarn {

namespace {

// Windows-1252 from 0x80 to 0x9F; its five undefined positions give a space.
constexpr std::array<char16_t, 32> CP1252_80_9F = {
    0x20AC, 0x0020, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x0020, 0x017D, 0x0020, 0x0020, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x0020, 0x017E, 0x0178,
};

// The UTF-8 form of each byte from 0x80 to 0xFF under the fallback: at most three bytes.
struct Utf8Court {
  char octets[3];
  unsigned char longueur;
};
const std::array<Utf8Court, 128>& table_windows_1252() {
  static const std::array<Utf8Court, 128> table = [] {
    std::array<Utf8Court, 128> t{};
    for (unsigned o = 0x80; o <= 0xFF; ++o) {
      std::string u;
      utf8::ajouter(u, o < 0xA0 ? CP1252_80_9F[o - 0x80] : char32_t{o});
      auto& e = t[o - 0x80];
      e.longueur = static_cast<unsigned char>(u.size());
      std::memcpy(e.octets, u.data(), u.size());
    }
    return t;
  }();
  return table;
}

std::string depuis_windows_1252(std::string_view octets) {
  const auto& table = table_windows_1252();
  std::size_t taille = 0;
  for (const char o : octets) {
    const auto c = static_cast<unsigned char>(o);
    taille += c < 0x80 ? 1 : table[c - 0x80].longueur;
  }
  std::string sortie(taille, '\0');
  char* p = sortie.data();
  for (const char o : octets) {
    const auto c = static_cast<unsigned char>(o);
    if (c < 0x80) {
      *p++ = o;
    } else {
      const auto& e = table[c - 0x80];
      std::memcpy(p, e.octets, e.longueur);
      p += e.longueur;
    }
  }
  return sortie;
}

std::string depuis_utf16(std::string_view octets, bool gros_boutiste) {
  const std::size_t unites = octets.size() / 2;  // a last odd byte is ignored
  const auto unite = [&](std::size_t k) -> char32_t {
    const auto a = static_cast<unsigned char>(octets[2 * k]);
    const auto b = static_cast<unsigned char>(octets[2 * k + 1]);
    return gros_boutiste ? (a << 8 | b) : (b << 8 | a);
  };
  std::string sortie;
  sortie.reserve(octets.size());
  for (std::size_t k = 0; k < unites;) {
    const char32_t u = unite(k++);
    if (u >= 0xD800 && u <= 0xDBFF) {
      // A high surrogate needs a low one next; any other unit is then read on its own.
      if (k < unites) {
        const char32_t v = unite(k);
        if (v >= 0xDC00 && v <= 0xDFFF) {
          utf8::ajouter(sortie, 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00));
          ++k;
          continue;
        }
      }
      utf8::ajouter(sortie, U'\uFFFD');
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      utf8::ajouter(sortie, U'\uFFFD');
    } else {
      utf8::ajouter(sortie, u);
    }
  }
  return sortie;
}

// Every CR LF as one LF, in place; the text between carriage returns moves in one piece.
void fusionner_fins_de_ligne(std::string& texte) {
  char* const debut = texte.data();
  const char* const fin = debut + texte.size();
  const char* lu = static_cast<const char*>(std::memchr(debut, '\r', texte.size()));
  if (!lu) return;
  char* ecrit = debut + (lu - debut);
  while (lu < fin) {
    // At a carriage return: dropped before a line feed, kept otherwise.
    if (lu + 1 < fin && lu[1] == '\n')
      ++lu;
    else
      *ecrit++ = *lu++;
    const void* cr = std::memchr(lu, '\r', static_cast<std::size_t>(fin - lu));
    const char* suivant = cr ? static_cast<const char*>(cr) : fin;
    std::memmove(ecrit, lu, static_cast<std::size_t>(suivant - lu));
    ecrit += suivant - lu;
    lu = suivant;
  }
  texte.resize(static_cast<std::size_t>(ecrit - debut));
}

// Every `a` and `b` as one space, in place: a space is never longer than what it replaces.
// Both are searched as their UTF-8 bytes, which in UTF-8 text only match whole characters.
void remplacer_par_espace_sur_place(std::string& texte, char32_t a, char32_t b) {
  std::string ca, cb;
  utf8::ajouter(ca, a);
  utf8::ajouter(cb, b);
  const char* const debut = texte.data();
  const char* const fin = debut + texte.size();
  // The next place where either character may start, found with memchr on each first byte.
  const auto prochain = [&](const char* depuis, char premier) {
    const void* p = std::memchr(depuis, static_cast<unsigned char>(premier), static_cast<std::size_t>(fin - depuis));
    return p ? static_cast<const char*>(p) : fin;
  };
  const char* pa = prochain(debut, ca[0]);
  const char* pb = ca[0] == cb[0] ? pa : prochain(debut, cb[0]);
  if (pa == fin && pb == fin) return;
  char* ecrit = texte.data() + (std::min(pa, pb) - debut);
  const char* lu = std::min(pa, pb);
  while (lu < fin) {
    const std::string_view reste(lu, static_cast<std::size_t>(fin - lu));
    std::size_t n = 0;
    if (reste.starts_with(ca))
      n = ca.size();
    else if (reste.starts_with(cb))
      n = cb.size();
    if (n > 0) {
      *ecrit++ = ' ';
      lu += n;
    } else {
      *ecrit++ = *lu++;
    }
    // Copy up to the next candidate in one move.
    if (pa < lu) pa = prochain(lu, ca[0]);
    if (pb < lu) pb = ca[0] == cb[0] ? pa : prochain(lu, cb[0]);
    const char* suivant = std::min(pa, pb);
    const auto n_copie = static_cast<std::size_t>(suivant - lu);
    std::memmove(ecrit, lu, n_copie);
    ecrit += n_copie;
    lu = suivant;
  }
  texte.resize(static_cast<std::size_t>(ecrit - texte.data()));
}

// The text is decoded in slices of about this many bytes, the watch asked between two, so that
// a stop is heard within a slice whatever the file's size.
constexpr std::size_t TRANCHE = Veille::PAS;

bool octet_de_suite(char o) { return (static_cast<unsigned char>(o) & 0xC0) == 0x80; }

// Where the slice that starts at `debut` ends: about TRANCHE bytes on, moved back so that no
// character, no ill-formed part and no CR LF is cut: before a byte that starts a character. A
// character or a part is at most four bytes long, so past four continuation bytes the place is
// already between two stray ones.
std::size_t fin_de_tranche(std::string_view octets, std::size_t debut) {
  std::size_t fin = debut + TRANCHE;
  if (fin >= octets.size()) return octets.size();
  for (std::size_t k = 0; k <= 4; ++k)
    if (!octet_de_suite(octets[fin - k])) {
      fin -= k;
      break;
    }
  if (octets[fin - 1] == '\r') --fin;
  return fin;
}

// The same in UTF-16 units: never between the two halves of a surrogate pair, nor after a CR.
std::size_t fin_de_tranche_utf16(std::string_view octets, std::size_t debut, bool gros_boutiste) {
  std::size_t fin = debut + TRANCHE;
  if (fin >= octets.size()) return octets.size();
  const auto unite = [&](std::size_t i) -> char32_t {
    const auto a = static_cast<unsigned char>(octets[i]);
    const auto b = static_cast<unsigned char>(octets[i + 1]);
    return gros_boutiste ? (a << 8 | b) : (b << 8 | a);
  };
  if (const char32_t u = unite(fin); u >= 0xDC00 && u <= 0xDFFF) fin -= 2;
  if (unite(fin - 2) == U'\r') fin -= 2;
  return fin;
}

}  // namespace

std::string remplacer_par_espace(std::string_view texte, char32_t a, char32_t b) {
  std::string copie(texte);
  remplacer_par_espace_sur_place(copie, a, b);
  return copie;
}

std::string decoder_texte(std::string_view octets, const Veille& veille) {
  enum class Forme { Utf8, Utf8Remplace, Utf16Le, Utf16Be, Windows1252 };
  Forme forme = Forme::Utf8;
  if (octets.size() >= 3 && octets.starts_with("\xEF\xBB\xBF")) {
    forme = Forme::Utf8Remplace;
    octets.remove_prefix(3);
  } else if (octets.size() >= 2 && (octets.starts_with("\xFF\xFE") || octets.starts_with("\xFE\xFF"))) {
    forme = octets[0] == '\xFF' ? Forme::Utf16Le : Forme::Utf16Be;
    octets.remove_prefix(2);
    octets.remove_suffix(octets.size() % 2);  // a last odd byte is ignored
  }
  const bool utf16 = forme == Forme::Utf16Le || forme == Forme::Utf16Be;
  const auto tranche = [&](std::size_t debut) {
    return utf16 ? fin_de_tranche_utf16(octets, debut, forme == Forme::Utf16Be) : fin_de_tranche(octets, debut);
  };
  std::string texte;
  if (forme == Forme::Utf8) {
    // UTF-8 as a whole, or else Windows-1252: the whole file is checked first.
    for (std::size_t debut = 0; debut < octets.size();) {
      const std::size_t fin = tranche(debut);
      if (utf8::premier_octet_invalide(octets.substr(debut, fin - debut)) != std::string_view::npos) {
        forme = Forme::Windows1252;
        break;
      }
      if (!veille.avancer(fin - debut)) return texte;
      debut = fin;
    }
  }
  if (forme != Forme::Windows1252) texte.reserve(octets.size());
  for (std::size_t debut = 0; debut < octets.size();) {
    const std::size_t fin = tranche(debut);
    const std::string_view morceau = octets.substr(debut, fin - debut);
    std::string decode;
    switch (forme) {
      case Forme::Utf8: decode = std::string(morceau); break;
      case Forme::Utf8Remplace: decode = utf8::remplacer_invalides(morceau); break;
      case Forme::Utf16Le: decode = depuis_utf16(morceau, false); break;
      case Forme::Utf16Be: decode = depuis_utf16(morceau, true); break;
      case Forme::Windows1252: decode = depuis_windows_1252(morceau); break;
    }
    fusionner_fins_de_ligne(decode);
    remplacer_par_espace_sur_place(decode, U'\r', U'\u00A0');
    texte += decode;
    if (!veille.avancer(fin - debut)) return texte;
    debut = fin;
  }
  return texte;
}

}  // namespace zarn
