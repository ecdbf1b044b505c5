/*
 * Encodes and decodes percent escapes, splits query strings, and decides which service addresses
 * are accepted. adresse_de_service checks the scheme, then has decouper_adresse parse the address
 * and bring its host to ASCII form, with raison_nom_hote judging the host's labels. Plain http
 * must then also pass hote_local_de_service. Refusals travel back up as French text, and the
 * functions keep no state between calls.
 */
#include "types/url.hpp"

#include <idn2.h>

#include <algorithm>
#include <memory>

#include <boost/url/encode.hpp>
#include <boost/url/parse.hpp>
#include <boost/url/pct_string_view.hpp>
#include <boost/url/rfc/unreserved_chars.hpp>

#include "types/casse.hpp"
#include "types/utf8.hpp"

namespace zarn {

std::string encoder_url(std::string_view texte) { return boost::urls::encode(texte, boost::urls::unreserved_chars); }

// The escapes are validated first, so decode() works on a view known to be well formed. With
// plus_espace, "a+b" gives "a b", while "%2B" still gives "+".
std::optional<std::string> decoder_pourcent(std::string_view texte, bool plus_espace) {
  auto valide = boost::urls::make_pct_string_view(texte);
  if (!valide) return std::nullopt;
  boost::urls::encoding_opts options;
  options.space_as_plus = plus_espace;
  return valide->decode(options);
}

// Pairs are cut at "&" and "=" before decoding, so an escaped "%26" or "%3D" stays inside its name
// or value.
std::optional<ParametresRequete> lire_requete(std::string_view requete) {
  ParametresRequete paires;
  while (!requete.empty()) {
    const auto fin = requete.find('&');
    const auto paire = requete.substr(0, fin);
    // Without the npos case, fin + 1 would wrap to 0 and the loop would read the same text for
    // ever.
    requete = fin == std::string_view::npos ? std::string_view{} : requete.substr(fin + 1);
    // "a=1&&b=2" gives two pairs: the empty piece between the two "&" is skipped.
    if (paire.empty()) continue;
    // Only the first "=" separates: "a=b=c" gives the name "a" and the value "b=c".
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
  // Five digits at most keep n below 100000, so the sum cannot overflow. The range check then
  // refuses "0" and "65536"; leading zeros pass, "00080" being 80.
  if (chiffres.empty() || chiffres.size() > 5) return false;
  if (!std::all_of(chiffres.begin(), chiffres.end(), [](unsigned char c) { return c >= '0' && c <= '9'; }))
    return false;
  unsigned n = 0;
  for (char c : chiffres) n = n * 10 + static_cast<unsigned>(c - '0');
  return n >= 1 && n <= 65535;
}

namespace {

constexpr std::string_view RAISON_PORT = "port invalide (de 1 à 65535)";

bool lettre_chiffre_tiret(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

// An "xn--" label is the ASCII form of an internationalised one only when it decodes and reads
// back as such (IDNA 2008 with the UTS #46 mapping, as below).
bool etiquette_xn_valide(std::string_view e) {
  char* sortie = nullptr;
  const int rc = idn2_to_ascii_8z(std::string(e).c_str(), &sortie, IDN2_NFC_INPUT | IDN2_NONTRANSITIONAL);
  // Built after the call, once sortie holds the pointer the library allocated, so that it is freed
  // on return.
  const std::unique_ptr<char, decltype(&idn2_free)> garde(sortie, &idn2_free);
  // The library gives its result in lower case, so the label is lowered before the comparison:
  // "XN--BCHER-KVA" is accepted as its lower-case form is.
  return rc == IDN2_OK && sortie && std::string_view(sortie) == minuscules_unicode(e);
}

// An internationalised host name in its ASCII form (IDNA 2008 with the UTS #46 mapping, as
// browsers read it); nothing when it has none. The mapping alone would keep what is no part of a
// name ("＠" becomes "@"): the result is then read by the one rule on host names.
std::optional<std::string> nom_ascii(const std::string& hote) {
  char* sortie = nullptr;
  // The non-transitional mapping keeps letters such as "ß" as themselves instead of turning them
  // into "ss", which would name another host.
  const int rc = idn2_to_ascii_8z(hote.c_str(), &sortie, IDN2_NFC_INPUT | IDN2_NONTRANSITIONAL);
  const std::unique_ptr<char, decltype(&idn2_free)> garde(sortie, &idn2_free);
  if (rc != IDN2_OK || !sortie) return std::nullopt;
  return std::string(sortie);
}

}  // namespace

std::optional<std::string> raison_nom_hote(std::string_view nom) {
  if (nom.size() > 253) return "nom d'hôte de plus de 253 caractères";
  // The loop ends only through its returns. For "a." the second turn starts at the end of the
  // text, finds an empty label and refuses; an empty name is refused the same way on the first
  // turn.
  for (std::size_t debut = 0;;) {
    const auto point = nom.find('.', debut);
    const auto e = nom.substr(debut, point == std::string_view::npos ? point : point - debut);
    if (e.empty()) return "nom d'hôte avec une étiquette vide (un point au début, à la fin ou deux de suite)";
    if (e.size() > 63) return "nom d'hôte avec une étiquette de plus de 63 caractères";
    if (const auto autre = std::find_if_not(e.begin(), e.end(), lettre_chiffre_tiret); autre != e.end())
      return "caractère « " + std::string(1, *autre) +
             " » refusé dans le nom d'hôte (lettres, chiffres, tirets et points seulement)";
    // front() and back() need a label that is not empty, which the check above ensures.
    if (e.front() == '-' || e.back() == '-') return "nom d'hôte avec une étiquette qui commence ou finit par un tiret";
    // The prefix is compared in lower case, so "XN--" is checked as well.
    if (minuscules_unicode(e.substr(0, 4)) == "xn--" && !etiquette_xn_valide(e))
      return "nom d'hôte avec une étiquette xn-- qui n'est la forme ASCII d'aucun nom international";
    // No dot left: the last label has passed, and no reason means the name is accepted.
    if (point == std::string_view::npos) return std::nullopt;
    debut = point + 1;
  }
}

tl::expected<AdresseDecoupee, std::string> decouper_adresse(std::string_view a) {
  const auto refus = [](std::string_view raison) { return tl::unexpected(std::string(raison)); };
  // Must come before the loop, because utf8::suivant reads bad bytes as U+FFFD and they could no
  // longer be told from that character.
  if (utf8::premier_octet_invalide(a) != std::string_view::npos) return refus("ce n'est pas du texte UTF-8");
  // The URI with each byte outside ASCII escaped, and where each of its characters comes from in
  // the address as given (one more for its end).
  std::string uri;
  std::vector<std::size_t> origine;
  uri.reserve(a.size());
  for (std::size_t i = 0; i < a.size();) {
    const auto debut = i;
    const char32_t c = utf8::suivant(a, i);
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || blanc_unicode(c))
      return refus("espace ou caractère de contrôle dans l'adresse");
    const std::string morceau =
        c < 0x80 ? std::string(1, static_cast<char>(c)) : encoder_url(a.substr(debut, i - debut));
    uri += morceau;
    origine.insert(origine.end(), morceau.size(), debut);
  }
  // Lets a host that runs to the end of the address find its end offset below.
  origine.push_back(a.size());
  const auto lue = boost::urls::parse_uri(uri);
  if (!lue || !lue->has_authority()) return refus("adresse illisible");
  if (lue->encoded_host().empty()) return refus("adresse sans hôte");
  // After an authority the path is empty or begins with "/" (this parser takes "host:84a" for
  // port 84 and path "a", and "8.1.2.3x.example" for the IPv4 host 8.1.2.3 and path "x.example").
  if (!lue->encoded_path().empty() && !lue->encoded_path().starts_with('/'))
    return refus(lue->has_port() ? RAISON_PORT : "hôte illisible");
  using boost::urls::host_type;
  const auto genre = lue->host_type();
  if (genre != host_type::name && genre != host_type::ipv4 && genre != host_type::ipv6) return refus("hôte illisible");
  // An address ending in ":" has a port that is empty, and is refused here.
  if (lue->has_port() && !port_de_service_valide(lue->port())) return refus(RAISON_PORT);

  AdresseDecoupee d{std::string(a), lue->has_userinfo(), lue->has_query(), lue->has_fragment()};
  if (genre == host_type::name) {
    const auto hote_uri = lue->encoded_host();
    // The parsed host is a view into uri, so subtracting the pointers gives its offset there; uri
    // must not change while lue is in use.
    const auto debut = static_cast<std::size_t>(hote_uri.data() - uri.data());
    const auto de = origine[debut], fin = origine[debut + hote_uri.size()];
    const std::string hote(a.substr(de, fin - de));
    // Tested on the text as given, not on uri, where the loop has added escapes of its own.
    if (hote.find('%') != std::string::npos) return refus("hôte écrit avec des % : écrivez-le en clair");
    if (std::any_of(hote.begin(), hote.end(), [](unsigned char c) { return c >= 0x80; })) {
      const auto ascii = nom_ascii(hote);
      if (!ascii || raison_nom_hote(*ascii)) return refus("nom d'hôte international invalide");
      // d.adresse still equals a, so the offsets hold; port and path are kept. The recursion stops
      // after one step, as the new host is all ASCII and skips this branch.
      d.adresse.replace(de, fin - de, *ascii);
      // Its ASCII form is read as any address is: the address used is one this rule takes as it is.
      return decouper_adresse(d.adresse);
    }
    // Only names are judged here: the brackets and colons of an IPv6 literal would be refused as
    // characters.
    if (auto raison = raison_nom_hote(hote)) return refus(*raison);
  }
  return d;
}

bool hote_local_de_service(std::string_view t) {
  for (std::string_view hote :
       {std::string_view("127.0.0.1"), std::string_view("localhost"), std::string_view("[::1]")}) {
    if (!t.starts_with(hote)) continue;
    // What follows the prefix decides: "localhost.example" leaves ".example" and is refused,
    // "localhost:8080" leaves a valid port. None of the three hosts begins another, so the first
    // match can settle it.
    const auto reste = t.substr(hote.size());
    return reste.empty() || (reste.front() == ':' && port_de_service_valide(reste.substr(1)));
  }
  return false;
}

tl::expected<std::string, std::string> adresse_de_service(std::string_view a) {
  constexpr std::string_view HTTPS = "https://", HTTP = "http://";
  if (!a.starts_with(HTTPS) && !a.starts_with(HTTP)) return tl::unexpected(std::string(RAISON_SCHEMA));
  // Read for both schemes, so a malformed http address gets its precise reason before the question
  // of a local host arises.
  auto lue = decouper_adresse(a);
  if (!lue) return tl::unexpected(std::move(lue.error()));
  if (a.starts_with(HTTPS)) {
    if (lue->identifiants) return tl::unexpected(std::string(RAISON_IDENTIFIANTS));
    if (lue->requete) return tl::unexpected(std::string("requête (?…) refusée dans l'adresse"));
    if (lue->fragment) return tl::unexpected(std::string("fragment (#…) refusé dans l'adresse"));
    return std::move(lue->adresse);
  }
  const auto reste = a.substr(HTTP.size());
  if (hote_local_de_service(reste)) return std::string(a);
  if (hote_local_de_service(reste.substr(0, reste.find_first_of("/?#"))))
    return tl::unexpected(
        std::string("une adresse http:// locale s'arrête à son port : ni chemin, ni requête, ni fragment"));
  return tl::unexpected(std::string(RAISON_HTTP_DISTANT));
}

bool adresse_nuage_valide(std::string_view a) { return adresse_de_service(a).has_value(); }

}  // namespace zarn
