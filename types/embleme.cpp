#include "types/embleme.hpp"

#include <locale>
#include <optional>

#include <boost/algorithm/string/predicate.hpp>

#include "types/base64.hpp"
#include "types/casse.hpp"
#include "types/image_svg.hpp"
#include "types/json.hpp"
#include "types/texte.hpp"
#include "types/url.hpp"
#include "types/utf8.hpp"

namespace zarn {

namespace {

constexpr std::array<std::string_view, 5> CHAMPS{"symbole", "couleur", "cadre", "contour", "image"};
constexpr json::FormeEnregistrement FORME{"Embleme", CHAMPS, 0};
constexpr std::string_view PREFIXE_DATA = "data:";
constexpr std::string_view PREFIXE_SVG = "data:image/svg+xml;base64,";

// The text our writers store, with texts that need no escape:
// {"symbole":"…","couleur":"…","cadre":"…","contour":"…","image":"…"}. Read as it stands it gives
// what the full reader gives, without building a document (emblems carry pictures of hundreds
// of kilobytes, and a power screen reads hundreds of them).
std::optional<Embleme> lire_forme_ecrite(std::string_view t) {
  std::size_t i = 0;
  const auto litteral = [&](std::string_view l) {
    if (t.substr(i, l.size()) != l) return false;
    i += l.size();
    return true;
  };
  const auto texte = [&](std::string& champ) {
    const auto fin = t.find('"', i);
    if (fin == std::string_view::npos || !json::sans_echappement(t.substr(i, fin - i))) return false;
    champ.assign(t.substr(i, fin - i));
    i = fin + 1;
    return true;
  };
  const auto cle_de = [&]<class E>(E& champ) {
    std::string k;
    if (!texte(k)) return false;
    const auto v = valeur_de_cle<E>(k);
    if (v) champ = *v;
    return v.has_value();
  };
  Embleme e;
  const bool lu = litteral("{\"symbole\":\"") && texte(e.symbole) && litteral(",\"couleur\":\"") && texte(e.couleur) &&
                  litteral(",\"cadre\":\"") && cle_de(e.cadre) && litteral(",\"contour\":\"") && cle_de(e.contour) &&
                  litteral(",\"image\":\"") && texte(e.image) && litteral("}") && i == t.size();
  if (!lu) return std::nullopt;
  return e;
}

bool hexadecimal(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

std::string symbole_propre(std::string_view brut) {
  std::string sortie;
  for (char c : retirer_blancs_unicode(brut)) {
    if (sortie.size() == SYMBOLE_EMBLEME_MAX) break;
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-') sortie.push_back(c);
  }
  return sortie;
}

std::string couleur_propre(std::string_view brut) {
  auto c = retirer_blancs_unicode(brut);
  if (c.size() != 7 || c[0] != '#') return {};
  for (char h : c.substr(1)) {
    if (!hexadecimal(h)) return {};
  }
  return std::string(c);
}

// A media type or one of its parameters, compared as browsers read them: blanks around it and
// letter case do not count.
bool nomme(std::string_view partie, std::string_view nom) {
  return boost::algorithm::iequals(rogner(partie), nom, std::locale::classic());
}

// The picture of a data address whose media type is SVG (in any letter case, blanks around it),
// as the SVG cleaner writes it again, in base64: opened by its address it must run nothing and
// load nothing. Empty when it cannot be read or the cleaner refuses it; nothing for another type.
std::optional<std::string> svg_propre(std::string_view brute) {
  // The browser drops every tab and line break of an address before reading it.
  std::string adresse(brute);
  std::erase_if(adresse, [](char c) { return c == '\t' || c == '\n' || c == '\r'; });
  const auto virgule = adresse.find(',');
  if (virgule == std::string_view::npos) return std::nullopt;
  // Read as a browser may read it, escapes decoded.
  const std::string_view tel_quel =
      std::string_view(adresse).substr(PREFIXE_DATA.size(), virgule - PREFIXE_DATA.size());
  const std::string entete = decoder_pourcent(tel_quel, false).value_or(std::string(tel_quel));
  if (!nomme(std::string_view(entete).substr(0, entete.find(';')), "image/svg+xml")) return std::nullopt;
  const auto point_virgule = entete.rfind(';');
  const bool base64 =
      point_virgule != std::string::npos && nomme(std::string_view(entete).substr(point_virgule + 1), "base64");
  const std::string_view donnees = std::string_view(adresse).substr(virgule + 1);
  const auto octets = base64 ? lire_base64_standard(donnees) : decoder_pourcent(donnees, false);
  if (!octets) return std::string();
  const auto propre = assainir_svg(*octets);
  if (!propre) return std::string();
  std::string image = std::string(PREFIXE_SVG) + base64_standard(*propre);
  // Written again it must stay what the cleaning keeps, or the next save would drop it.
  if (image.size() > IMAGE_EMBLEME_MAX) return std::string();
  return image;
}

std::string image_propre(const std::string& brut) {
  if (!brut.starts_with("data:image/") || brut.size() > IMAGE_EMBLEME_MAX) return {};
  if (brut.find_first_of("<>\"' ") != std::string::npos) return {};
  // A text that is not UTF-8 could not be written back as JSON.
  if (utf8::premier_octet_invalide(brut) != std::string::npos) return {};
  if (auto svg = svg_propre(brut)) return std::move(*svg);
  return brut;
}

}  // namespace

json::Lu lire_valeur(const json::JsonOrdonne& valeur, Embleme& e) {
  return json::lire_enregistrement(valeur, FORME, [&](std::size_t rang, const json::JsonOrdonne& v) -> json::Lu {
    switch (rang) {
      case 0: return json::lire_valeur(v, e.symbole);
      case 1: return json::lire_valeur(v, e.couleur);
      case 2: return json::lire_cle_exacte(v, e.cadre);
      case 3: return json::lire_cle_exacte(v, e.contour);
      default: return json::lire_valeur(v, e.image);
    }
  });
}

tl::expected<Embleme, std::string> lire_embleme(const json::JsonOrdonne& valeur) {
  Embleme e;
  TRY(lire_valeur(valeur, e));
  return e;
}

Embleme lire_embleme_json(std::string_view texte) {
  if (auto e = lire_forme_ecrite(texte)) return std::move(*e);
  return json::lire_texte_en<Embleme>(texte).value_or(Embleme{});
}

void champs_json(EcrivainJson& ecr, const Embleme& e) {
  ecr("symbole", e.symbole);
  ecr("couleur", e.couleur);
  ecr("cadre", e.cadre);
  ecr("contour", e.contour);
  ecr("image", e.image);
}

Embleme nettoyer_embleme(const Embleme& e) {
  return Embleme{symbole_propre(e.symbole), couleur_propre(e.couleur), e.cadre, e.contour, image_propre(e.image)};
}

namespace {

std::string ecrire_embleme_propre(const Embleme& propre) {
  if (propre.symbole.empty() && propre.image.empty()) return {};
  return texte_json(propre);
}

}  // namespace

std::string ecrire_embleme_nettoye(const Embleme& embleme) { return ecrire_embleme_propre(nettoyer_embleme(embleme)); }

std::optional<std::string> embleme_stocke_nettoye(std::string_view texte) {
  const Embleme lu = lire_embleme_json(texte);
  Embleme propre = nettoyer_embleme(lu);
  if (propre.image == lu.image) return std::nullopt;
  return ecrire_embleme_propre(propre);
}

}  // namespace zarn
