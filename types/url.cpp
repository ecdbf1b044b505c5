#include "types/url.hpp"

#include <algorithm>
#include <cctype>

namespace zarn {

std::string encoder_url(std::string_view texte) {
  static constexpr char HEX[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(texte.size());
  for (unsigned char c : texte) {
    if (std::isalnum(c) && c < 0x80) out += static_cast<char>(c);
    else if (c == '-' || c == '.' || c == '_' || c == '~') out += static_cast<char>(c);
    else {
      out += '%';
      out += HEX[c >> 4];
      out += HEX[c & 0x0F];
    }
  }
  return out;
}

namespace {

bool port_valide(std::string_view reste) {
  if (reste.empty()) return true;
  if (reste.front() != ':') return false;
  reste.remove_prefix(1);
  return !reste.empty() && std::all_of(reste.begin(), reste.end(), [](unsigned char c) { return std::isdigit(c); });
}

}  // namespace

bool adresse_nuage_valide(std::string_view a) {
  constexpr std::string_view HTTPS = "https://";
  if (a.substr(0, HTTPS.size()) == HTTPS) {
    auto reste = a.substr(HTTPS.size());
    return !reste.empty() && std::none_of(reste.begin(), reste.end(), [](unsigned char c) { return std::isspace(c); });
  }
  for (std::string_view hote : {std::string_view("http://127.0.0.1"), std::string_view("http://localhost")})
    if (a.substr(0, hote.size()) == hote) return port_valide(a.substr(hote.size()));
  return false;
}

}  // namespace zarn
