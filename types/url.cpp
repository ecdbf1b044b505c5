#include "types/url.hpp"

#include <algorithm>
#include <cctype>

#include <boost/url/encode.hpp>
#include <boost/url/pct_string_view.hpp>
#include <boost/url/rfc/unreserved_chars.hpp>

#include "types/casse.hpp"
#include "types/utf8.hpp"

namespace zarn {

std::string encoder_url(std::string_view texte) { return boost::urls::encode(texte, boost::urls::unreserved_chars); }

std::optional<std::string> decoder_pourcent(std::string_view texte, bool plus_espace) {
  auto valide = boost::urls::make_pct_string_view(texte);
  if (!valide) return std::nullopt;
  boost::urls::encoding_opts options;
  options.space_as_plus = plus_espace;
  return valide->decode(options);
}

std::optional<ParametresRequete> lire_requete(std::string_view requete) {
  ParametresRequete paires;
  while (!requete.empty()) {
    const auto fin = requete.find('&');
    const auto paire = requete.substr(0, fin);
    requete = fin == std::string_view::npos ? std::string_view{} : requete.substr(fin + 1);
    if (paire.empty()) continue;
    const auto egal = paire.find('=');
    auto nom = decoder_pourcent(paire.substr(0, egal), true);
    auto valeur = egal == std::string_view::npos ? std::optional<std::string>(std::string{})
                                                 : decoder_pourcent(paire.substr(egal + 1), true);
    if (!nom || !valeur) return std::nullopt;
    paires.emplace_back(std::move(*nom), std::move(*valeur));
  }
  return paires;
}

bool port_de_service_valide(std::string_view chiffres) {
  if (chiffres.empty() || chiffres.size() > 5) return false;
  if (!std::all_of(chiffres.begin(), chiffres.end(), [](unsigned char c) { return c >= '0' && c <= '9'; }))
    return false;
  unsigned n = 0;
  for (char c : chiffres) n = n * 10 + static_cast<unsigned>(c - '0');
  return n >= 1 && n <= 65535;
}

bool port_d_autorite_valide(std::string_view autorite) {
  // An IPv6 literal holds colons of its own: the port can only follow its bracket.
  if (autorite.starts_with('[')) {
    const auto fin = autorite.find(']');
    if (fin == std::string_view::npos) return true;
    autorite.remove_prefix(fin + 1);
    if (autorite.empty()) return true;
    return autorite.front() == ':' && port_de_service_valide(autorite.substr(1));
  }
  const auto deux_points = autorite.rfind(':');
  return deux_points == std::string_view::npos || port_de_service_valide(autorite.substr(deux_points + 1));
}

bool hote_local_de_service(std::string_view t) {
  for (std::string_view hote :
       {std::string_view("127.0.0.1"), std::string_view("localhost"), std::string_view("[::1]")}) {
    if (!t.starts_with(hote)) continue;
    const auto reste = t.substr(hote.size());
    return reste.empty() || (reste.front() == ':' && port_de_service_valide(reste.substr(1)));
  }
  return false;
}

bool adresse_nuage_valide(std::string_view a) {
  constexpr std::string_view HTTPS = "https://";
  if (a.starts_with(HTTPS)) {
    auto reste = a.substr(HTTPS.size());
    if (reste.empty()) return false;
    // Text that is not UTF-8 cannot be read for white space: refused with it.
    if (utf8::premier_octet_invalide(reste) != std::string_view::npos) return false;
    for (std::size_t i = 0; i < reste.size();) {
      const char32_t c = utf8::suivant(reste, i);
      if (blanc_unicode(c) || c == '#' || c == '?' || c == '@' || c == '\\') return false;
    }
    return port_d_autorite_valide(reste.substr(0, reste.find('/')));
  }
  constexpr std::string_view HTTP = "http://";
  return a.starts_with(HTTP) && hote_local_de_service(a.substr(HTTP.size()));
}

}  // namespace zarn
