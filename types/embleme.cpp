#include "types/embleme.hpp"

#include <optional>

#include <unicode/utf8.h>

#include "types/casse.hpp"
#include "types/json.hpp"

namespace zarn {

namespace {

using json::Json;

bool lire_texte(const Json& valeur, std::string& champ) {
  if (!valeur.is_string()) return false;
  champ = valeur.get<std::string>();
  return true;
}

// A key as a JSON string, or the single-key object {"key": null}.
template <EnumerationCles E>
bool lire_forme(const Json& valeur, E& champ) {
  std::optional<E> v;
  if (valeur.is_string()) {
    v = valeur_de_cle<E>(valeur.get_ref<const std::string&>());
  } else if (valeur.is_object() && valeur.size() == 1 && valeur.begin().value().is_null()) {
    v = valeur_de_cle<E>(valeur.begin().key());
  }
  if (!v) return false;
  champ = *v;
  return true;
}

bool lire_champ(std::size_t rang, const Json& valeur, Embleme& e) {
  switch (rang) {
    case 0: return lire_texte(valeur, e.symbole);
    case 1: return lire_texte(valeur, e.couleur);
    case 2: return lire_forme(valeur, e.cadre);
    case 3: return lire_forme(valeur, e.contour);
    default: return lire_texte(valeur, e.image);
  }
}

constexpr std::array<std::string_view, 5> CHAMPS{"symbole", "couleur", "cadre", "contour", "image"};

std::optional<Embleme> lire(std::string_view texte) {
  // Only JSON white space may come first (no byte order mark), then an object or an array.
  const auto debut = texte.find_first_not_of(" \t\n\r");
  if (debut == std::string_view::npos || (texte[debut] != '{' && texte[debut] != '[')) return std::nullopt;
  // The strict reader refuses a key given twice and anything after the value.
  auto valeur = json::lire(texte, json::Doublons::Refuser);
  if (!valeur) return std::nullopt;
  Embleme e;
  if (valeur->is_object()) {
    for (std::size_t rang = 0; rang < CHAMPS.size(); ++rang) {
      auto it = valeur->find(std::string(CHAMPS[rang]));
      if (it != valeur->end() && !lire_champ(rang, *it, e)) return std::nullopt;
    }
    return e;
  }
  if (valeur->is_array()) {
    if (valeur->size() > CHAMPS.size()) return std::nullopt;
    for (std::size_t rang = 0; rang < valeur->size(); ++rang) {
      if (!lire_champ(rang, (*valeur)[rang], e)) return std::nullopt;
    }
    return e;
  }
  return std::nullopt;
}

bool hexadecimal(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool utf8_valide(std::string_view texte) {
  const auto* octets = reinterpret_cast<const std::uint8_t*>(texte.data());
  const auto longueur = static_cast<std::int32_t>(texte.size());
  for (std::int32_t i = 0; i < longueur;) {
    UChar32 c;
    U8_NEXT(octets, i, longueur, c);
    if (c < 0) return false;
  }
  return true;
}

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
  if (!utf8_valide(brut)) return {};
  return brut;
}

}  // namespace

Embleme lire_embleme_json(std::string_view texte) { return lire(texte).value_or(Embleme{}); }

Embleme nettoyer_embleme(const Embleme& e) {
  return Embleme{symbole_propre(e.symbole), couleur_propre(e.couleur), e.cadre, e.contour, image_propre(e.image)};
}

std::string ecrire_embleme_nettoye(const Embleme& embleme) {
  auto e = nettoyer_embleme(embleme);
  if (e.symbole.empty() && e.image.empty()) return {};
  json::JsonOrdonne sortie;
  sortie["symbole"] = e.symbole;
  sortie["couleur"] = e.couleur;
  sortie["cadre"] = std::string(cle(e.cadre));
  sortie["contour"] = std::string(cle(e.contour));
  sortie["image"] = e.image;
  return json::ecrire(sortie);
}

}  // namespace zarn
