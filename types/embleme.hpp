#pragma once
// The badge of a power system, a branch of the free-form power tree or a power sheet, stored as
// JSON text in the `embleme` columns.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "types/enregistrement.hpp"
#include "types/enumerations.hpp"
#include "types/json_enregistrement.hpp"

namespace zarn {

enum class CadreEmbleme : std::uint8_t { Rond, Carre, Losange, Bouclier, Hexagone, Aucun };
template <>
struct TableCles<CadreEmbleme> {
  static constexpr std::string_view nom = "cadre_embleme";
  static constexpr std::array<std::string_view, 6> cles{"rond", "carre", "losange", "bouclier", "hexagone", "aucun"};
};

enum class ContourEmbleme : std::uint8_t { Plein, Double, Pointille, Aucun };
template <>
struct TableCles<ContourEmbleme> {
  static constexpr std::string_view nom = "contour_embleme";
  static constexpr std::array<std::string_view, 4> cles{"plein", "double", "pointille", "aucun"};
};

struct Embleme {
  std::string symbole;
  std::string couleur;
  CadreEmbleme cadre = CadreEmbleme::Rond;
  ContourEmbleme contour = ContourEmbleme::Plein;
  std::string image;

  bool operator==(const Embleme&) const = default;
};

inline constexpr std::size_t SYMBOLE_EMBLEME_MAX = 80;
inline constexpr std::size_t IMAGE_EMBLEME_MAX = 409'664;

// Object or array form; any fault (a field given twice included) gives the default emblem.
Embleme lire_embleme_json(std::string_view texte);
// One JSON value as an emblem (inside a system's record, an agent's argument); the frame and
// the outline must be keys.
json::Lu lire_valeur(const json::JsonOrdonne& valeur, Embleme& embleme);
tl::expected<Embleme, std::string> lire_embleme(const json::JsonOrdonne& valeur);
// The emblem object, keys in declaration order, texts as they are: the stored form too.
void champs_json(EcrivainJson& e, const Embleme& embleme);
// The emblem as it may be stored: a symbol of letters, digits and hyphens, a colour "#rrggbb", a
// picture that is a data address of an image; one whose media type is SVG comes back as the SVG
// cleaner writes it (types/image_svg.hpp), in base64, or goes.
Embleme nettoyer_embleme(const Embleme& embleme);
// Compact JSON of the cleaned emblem, or "" when it has neither symbol nor picture.
std::string ecrire_embleme_nettoye(const Embleme& embleme);
// A stored emblem text written again as ecrire_embleme_nettoye writes it, when cleaning changes its
// picture (one an older version kept as it came); nothing when the picture stays as it is.
std::optional<std::string> embleme_stocke_nettoye(std::string_view texte);

}  // namespace zarn
