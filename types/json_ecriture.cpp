// The one writer: compact JSON, UTF-8 as is, numbers in the fixed form.
#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "types/json.hpp"
#include "types/utf8.hpp"

namespace zarn::json {

constexpr char HEX[] = "0123456789abcdef";

// Bytes that go out unchanged: printable ASCII but the quotation mark and the backslash.
constexpr bool octet_simple(unsigned char c) { return c >= 0x20 && c < 0x80 && c != '"' && c != '\\'; }

namespace {

// Sixteen bytes at a time, one bit per byte in each mask: the bytes to escape (control
// characters, quotation mark, backslash), those above ASCII, and the UTF-8 shapes among them.
// Long texts (scene texts, picture data URLs) are copied near memory speed, accents included.
constexpr std::size_t BLOC = 16;

struct MasquesBloc {
  std::uint32_t a_echapper = 0;
  std::uint32_t hors_ascii = 0;
  std::uint32_t suites = 0;    // 80..BF
  std::uint32_t tetes2 = 0;    // C2..DF
  std::uint32_t tetes3 = 0;    // E0..EF
  std::uint32_t tetes4 = 0;    // F0..F4
  std::uint32_t etroites = 0;  // E0, ED, F0, F4: their second byte has a narrower range
};

MasquesBloc masques_bloc(const unsigned char* p) {
  MasquesBloc m;
#if defined(__SSE2__)
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  // Signed compares: bytes above 0x7F are the negative ones, 0x80 being -128.
  const auto entre = [&](int bas, int haut) {
    return _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(static_cast<char>(bas - 1))),
                         _mm_cmplt_epi8(v, _mm_set1_epi8(static_cast<char>(haut + 1))));
  };
  const auto bits = [](__m128i x) { return static_cast<std::uint32_t>(_mm_movemask_epi8(x)); };
  const auto egal = [&](int c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(c))); };
  const __m128i a_echapper = _mm_or_si128(entre(0, 0x1F), _mm_or_si128(egal('"'), egal('\\')));
  m.a_echapper = bits(a_echapper);
  m.hors_ascii = bits(v);
  if (m.hors_ascii == 0) return m;
  m.suites = bits(_mm_cmplt_epi8(v, _mm_set1_epi8(static_cast<char>(0xC0))));
  m.tetes2 = bits(entre(-62, -33));  // C2..DF
  m.tetes3 = bits(entre(-32, -17));  // E0..EF
  m.tetes4 = bits(entre(-16, -12));  // F0..F4
  m.etroites = bits(_mm_or_si128(_mm_or_si128(egal(0xE0), egal(0xED)), _mm_or_si128(egal(0xF0), egal(0xF4))));
#else
  for (std::size_t k = 0; k < BLOC; ++k) {
    const std::uint32_t bit = std::uint32_t{1} << k;
    const unsigned char c = p[k];
    if (c < 0x80) {
      if (!octet_simple(c)) m.a_echapper |= bit;
      continue;
    }
    m.hors_ascii |= bit;
    if (c <= 0xBF)
      m.suites |= bit;
    else if (c >= 0xC2 && c <= 0xDF)
      m.tetes2 |= bit;
    else if (c >= 0xE0 && c <= 0xEF)
      m.tetes3 |= bit;
    else if (c >= 0xF0 && c <= 0xF4)
      m.tetes4 |= bit;
    if (c == 0xE0 || c == 0xED || c == 0xF0 || c == 0xF4) m.etroites |= bit;
  }
#endif
  return m;
}

// Length of the well-formed sequence at i (its first byte above ASCII), or 0; the common
// two-byte letters without a call.
std::size_t sequence_a(std::string_view s, std::size_t i) {
  const auto c = static_cast<unsigned char>(s[i]);
  if (c >= 0xC2 && c <= 0xDF && i + 1 < s.size() && (static_cast<unsigned char>(s[i + 1]) & 0xC0) == 0x80) return 2;
  return utf8::longueur_sequence(s, i);
}

// How far the block at i (a sequence boundary) goes out unchanged, when its masks alone tell:
// every byte before the first to escape is ASCII or part of a well-formed sequence whose
// continuation bytes are all there. 0 when unsure (a lead with a narrower second byte, a
// broken sequence), for the byte-wise check.
std::size_t avance_sure(const MasquesBloc& m, std::size_t& arret_trouve) {
  const std::uint32_t arret = m.a_echapper ? static_cast<std::uint32_t>(std::countr_zero(m.a_echapper)) : BLOC;
  const std::uint32_t avant = (std::uint32_t{1} << arret) - 1;
  const std::uint32_t tetes = m.tetes2 | m.tetes3 | m.tetes4;
  const std::uint32_t attendues =
      (m.tetes2 << 1) | (m.tetes3 << 1) | (m.tetes3 << 2) | (m.tetes4 << 1) | (m.tetes4 << 2) | (m.tetes4 << 3);
  if ((m.etroites & avant) != 0) return 0;
  if (((tetes | m.suites) & avant) != (m.hors_ascii & avant)) return 0;  // C0, C1, F5..FF
  if ((attendues & avant) != (m.suites & avant)) return 0;
  if (arret < BLOC) {
    if ((attendues >> arret) & 1u) return 0;  // a sequence cut by the byte to escape
    arret_trouve = arret;
    return arret;
  }
  // A sequence running past the block is checked again from its lead, with the next block.
  if (attendues >> BLOC) return static_cast<std::size_t>(31 - std::countl_zero(tetes & avant));
  return BLOC;
}

// Where the bytes that go out unchanged stop, from i: printable ASCII but the quotation mark
// and the backslash, and whole well-formed UTF-8 sequences.
std::size_t fin_simple(std::string_view s, std::size_t i) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const std::size_t n = s.size();
  while (i + BLOC <= n) {
    const MasquesBloc m = masques_bloc(p + i);
    std::size_t arret_trouve = BLOC;
    if (const std::size_t avance = avance_sure(m, arret_trouve); avance > 0) {
      if (arret_trouve < BLOC) return i + arret_trouve;
      i += avance;
      continue;
    }
    const int arret = m.a_echapper ? std::countr_zero(m.a_echapper) : static_cast<int>(BLOC);
    // Every sequence that starts before the stop, one by one; their continuation bytes are
    // above ASCII, so none runs into the stop, but the last may run past the block.
    std::uint32_t debuts = m.hors_ascii & ((std::uint32_t{1} << arret) - 1);
    std::size_t fin = 0;
    while (debuts) {
      const auto k = static_cast<std::size_t>(std::countr_zero(debuts));
      const std::size_t l = sequence_a(s, i + k);
      if (l == 0) return i + k;
      fin = k + l;
      debuts &= ~std::uint32_t{0} << fin;  // fin <= 19
    }
    if (m.a_echapper) return i + static_cast<std::size_t>(arret);
    i += std::max(fin, BLOC);
  }
  while (i < n) {
    if (p[i] < 0x80) {
      if (!octet_simple(p[i])) return i;
      ++i;
      continue;
    }
    const std::size_t l = sequence_a(s, i);
    if (l == 0) return i;
    i += l;
  }
  return n;
}

template <class T>
void ajouter_entier(std::string& out, T v) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

template <class F>
void ajouter_flottant(std::string& out, F v) {
  if (!std::isfinite(v)) {
    out += "null";
    return;
  }
  // Shortest round-trip digits in scientific form, then laid out by the exponent; on the stack,
  // as the world map writes some hundred thousand of them.
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  std::string_view s(buf, static_cast<std::size_t>(r.ptr - buf));
  if (!s.empty() && s[0] == '-') {
    out += '-';
    s.remove_prefix(1);
  }
  const auto e_pos = s.find('e');
  char tampon[64];
  std::size_t n = 0;
  for (char c : s.substr(0, e_pos))
    if (c != '.') tampon[n++] = c;
  const std::string_view chiffres(tampon, n);
  std::string_view texte_exposant = s.substr(e_pos + 1);
  if (!texte_exposant.empty() && texte_exposant[0] == '+') texte_exposant.remove_prefix(1);
  int exposant = 0;
  std::from_chars(texte_exposant.data(), texte_exposant.data() + texte_exposant.size(), exposant);
  if (exposant >= -5 && exposant <= 15) {
    if (exposant < 0) {
      out += "0.";
      out.append(static_cast<std::size_t>(-exposant - 1), '0');
      out += chiffres;
    } else {
      const auto entiers = static_cast<std::size_t>(exposant) + 1;
      if (chiffres.size() <= entiers) {
        out += chiffres;
        out.append(entiers - chiffres.size(), '0');
        out += ".0";
      } else {
        out += chiffres.substr(0, entiers);
        out += '.';
        out += chiffres.substr(entiers);
      }
    }
    return;
  }
  out += chiffres[0];
  if (chiffres.size() > 1) {
    out += '.';
    out += chiffres.substr(1);
  }
  out += exposant < 0 ? "e-" : "e+";
  ajouter_entier(out, std::abs(exposant));
}

template <class J>
void ajouter_valeur(std::string& out, const J& v) {
  switch (v.type()) {
    case J::value_t::object: {
      out += '{';
      bool premier = true;
      for (const auto& [cle, valeur] : v.template get_ref<const typename J::object_t&>()) {
        if (!premier) out += ',';
        premier = false;
        ajouter_texte(out, cle);
        out += ':';
        ajouter_valeur(out, valeur);
      }
      out += '}';
      return;
    }
    case J::value_t::array: {
      out += '[';
      bool premier = true;
      for (const auto& element : v) {
        if (!premier) out += ',';
        premier = false;
        ajouter_valeur(out, element);
      }
      out += ']';
      return;
    }
    case J::value_t::string: ajouter_texte(out, v.template get_ref<const typename J::string_t&>()); return;
    case J::value_t::boolean: out += v.template get<bool>() ? "true" : "false"; return;
    case J::value_t::number_integer: ajouter_entier(out, v.template get<typename J::number_integer_t>()); return;
    case J::value_t::number_unsigned: ajouter_entier(out, v.template get<typename J::number_unsigned_t>()); return;
    case J::value_t::number_float: ajouter_flottant(out, v.template get<typename J::number_float_t>()); return;
    case J::value_t::binary: {
      // Never read from text; written as nlohmann writes it, for completeness.
      out += "{\"bytes\":[";
      bool premier = true;
      for (auto octet : v.get_binary()) {
        if (!premier) out += ',';
        premier = false;
        ajouter_entier(out, static_cast<unsigned>(octet));
      }
      out += "],\"subtype\":";
      if (v.get_binary().has_subtype())
        ajouter_entier(out, v.get_binary().subtype());
      else
        out += "null";
      out += '}';
      return;
    }
    case J::value_t::null:
    case J::value_t::discarded: out += "null"; return;
  }
}

}  // namespace

void ajouter_texte(std::string& out, std::string_view s) {
  out += '"';
  std::size_t i = 0;
  while (i < s.size()) {
    const std::size_t j = fin_simple(s, i);
    out.append(s.data() + i, j - i);
    i = j;
    if (i == s.size()) break;
    const auto c = static_cast<unsigned char>(s[i]);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        if (c >= 0x80) {
          out += "\xEF\xBF\xBD";  // U+FFFD for a byte that is not UTF-8
        } else {
          out += "\\u00";
          out += HEX[c >> 4];
          out += HEX[c & 0xF];
        }
    }
    ++i;
  }
  out += '"';
}

bool sans_echappement(std::string_view s) { return fin_simple(s, 0) == s.size(); }

std::string ecrire(const Json& valeur) {
  std::string out;
  ajouter_valeur(out, valeur);
  return out;
}

std::string ecrire(const JsonOrdonne& valeur) {
  std::string out;
  ajouter_valeur(out, valeur);
  return out;
}

void ajouter_nombre(std::string& sortie, double valeur) { ajouter_flottant(sortie, valeur); }

std::string ecrire_nombre(double valeur) {
  std::string out;
  ajouter_flottant(out, valeur);
  return out;
}

std::string ecrire_nombre_f32(float valeur) {
  std::string out;
  ajouter_flottant(out, valeur);
  return out;
}

std::string ecrire_texte(std::string_view texte) {
  std::string out;
  out.reserve(texte.size() + 2);
  ajouter_texte(out, texte);
  return out;
}

}  // namespace zarn::json
