#include "types/embleme.hpp"

#include <optional>

#include "types/casse.hpp"
#include "types/json.hpp"
#include "types/utf8.hpp"

namespace zarn {

namespace {

constexpr std::array<std::string_view, 5> CHAMPS{"symbole", "couleur", "cadre", "contour", "image"};
constexpr json::FormeEnregistrement FORME{"Embleme", CHAMPS, 0};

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

std::string image_propre(const std::string& brut) {
  if (!brut.starts_with("data:image/") || brut.size() > IMAGE_EMBLEME_MAX) return {};
  if (brut.find_first_of("<>\"' ") != std::string::npos) return {};
  // A text that is not UTF-8 could not be written back as JSON.
  if (utf8::premier_octet_invalide(brut) != std::string::npos) return {};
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

std::string ecrire_embleme_nettoye(const Embleme& embleme) {
  auto e = nettoyer_embleme(embleme);
  if (e.symbole.empty() && e.image.empty()) return {};
  return texte_json(e);
}

}  // namespace zarn
