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

namespace {

// Nothing, or ":" and ASCII digits (none at all included).
bool port_valide(std::string_view reste) {
  if (reste.empty()) return true;
  if (reste.front() != ':') return false;
  reste.remove_prefix(1);
  return std::all_of(reste.begin(), reste.end(), [](unsigned char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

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
    return true;
  }
  for (std::string_view hote : {std::string_view("http://127.0.0.1"), std::string_view("http://localhost")})
    if (a.starts_with(hote)) return port_valide(a.substr(hote.size()));
  return false;
}

}  // namespace zarn
