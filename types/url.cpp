#include "types/url.hpp"

#include <algorithm>
#include <cctype>

#include <boost/url/encode.hpp>
#include <boost/url/parse.hpp>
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

std::optional<AdresseDecoupee> decouper_adresse(std::string_view a) {
  if (utf8::premier_octet_invalide(a) != std::string_view::npos) return std::nullopt;
  std::string uri;
  uri.reserve(a.size());
  for (std::size_t i = 0; i < a.size();) {
    const auto debut = i;
    const char32_t c = utf8::suivant(a, i);
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || blanc_unicode(c)) return std::nullopt;
    if (c < 0x80)
      uri.push_back(static_cast<char>(c));
    else
      uri += encoder_url(a.substr(debut, i - debut));
  }
  const auto lue = boost::urls::parse_uri(uri);
  if (!lue || !lue->has_authority() || lue->encoded_host().empty()) return std::nullopt;
  // After an authority the path is empty or begins with "/" (this parser takes "host:84a" for
  // port 84 and path "a").
  if (!lue->encoded_path().empty() && !lue->encoded_path().starts_with('/')) return std::nullopt;
  using boost::urls::host_type;
  const auto hote = lue->host_type();
  if (hote != host_type::name && hote != host_type::ipv4 && hote != host_type::ipv6) return std::nullopt;
  if (lue->has_port() && !port_de_service_valide(lue->port())) return std::nullopt;
  return AdresseDecoupee{lue->has_userinfo(), lue->has_query(), lue->has_fragment()};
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
  const auto lue = decouper_adresse(a);
  if (!lue) return false;
  if (a.starts_with("https://")) return !lue->identifiants && !lue->requete && !lue->fragment;
  constexpr std::string_view HTTP = "http://";
  return a.starts_with(HTTP) && hote_local_de_service(a.substr(HTTP.size()));
}

}  // namespace zarn
