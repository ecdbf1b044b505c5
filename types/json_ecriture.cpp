// The one writer: compact JSON, UTF-8 as is, numbers in the fixed form.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "types/json.hpp"
#include "types/utf8.hpp"

namespace zarn::json {

constexpr char HEX[] = "0123456789abcdef";

// Bytes that go out unchanged: printable ASCII but the quotation mark and the backslash.
constexpr bool octet_simple(unsigned char c) { return c >= 0x20 && c < 0x80 && c != '"' && c != '\\'; }

namespace {

// Sixteen such bytes, checked at once: long texts (picture data URLs) are copied near memory
// speed.
constexpr std::size_t BLOC = 16;
using Octets = unsigned char __attribute__((vector_size(BLOC)));

bool bloc_simple(const char* p) {
  Octets v;
  std::memcpy(&v, p, BLOC);
  const auto mauvais = (v < 0x20) | (v >= 0x80) | (v == '"') | (v == '\\');
  std::uint64_t moities[2];
  std::memcpy(moities, &mauvais, BLOC);
  return (moities[0] | moities[1]) == 0;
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
  // Shortest round-trip digits in scientific form, then laid out by the exponent.
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  std::string_view s(buf, static_cast<std::size_t>(r.ptr - buf));
  if (!s.empty() && s[0] == '-') {
    out += '-';
    s.remove_prefix(1);
  }
  const auto e_pos = s.find('e');
  std::string chiffres;
  for (char c : s.substr(0, e_pos))
    if (c != '.') chiffres += c;
  const int exposant = std::atoi(std::string(s.substr(e_pos + 1)).c_str());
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
        out.append(chiffres, 0, entiers);
        out += '.';
        out.append(chiffres, entiers);
      }
    }
    return;
  }
  out += chiffres[0];
  if (chiffres.size() > 1) {
    out += '.';
    out.append(chiffres, 1);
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
    // Runs of plain bytes are copied whole: long scene texts are mostly such runs.
    std::size_t j = i;
    while (j + BLOC <= s.size() && bloc_simple(s.data() + j)) j += BLOC;
    while (j < s.size() && octet_simple(static_cast<unsigned char>(s[j]))) ++j;
    out.append(s.data() + i, j - i);
    i = j;
    if (i == s.size()) break;
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x80) {
      const std::size_t n = utf8::longueur_sequence(s, i);
      if (n == 0) {
        out += "\xEF\xBF\xBD";  // U+FFFD for a byte that is not UTF-8
        ++i;
      } else {
        out.append(s.substr(i, n));
        i += n;
      }
      continue;
    }
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        out += "\\u00";
        out += HEX[c >> 4];
        out += HEX[c & 0xF];
    }
    ++i;
  }
  out += '"';
}

bool sans_echappement(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    if (i + BLOC <= s.size() && bloc_simple(s.data() + i)) {
      i += BLOC;
      continue;
    }
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x80) {
      const std::size_t n = utf8::longueur_sequence(s, i);
      if (n == 0) return false;
      i += n;
    } else if (!octet_simple(c)) {
      return false;
    } else {
      ++i;
    }
  }
  return true;
}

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
