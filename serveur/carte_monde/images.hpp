#pragma once
// The pictures behind the world map, kept in lore_image so that they travel with every backup
// and project file: source pictures (no parent) and styled copies of one source picture.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "noyau/base/connexion.hpp"
#include "types/json.hpp"
#include "types/json_enregistrement.hpp"

namespace zarn::carte_monde {

using zarn::ecrire_json;
using zarn::to_json;

// One stored picture, without its bytes.
struct ImageLore {
  std::int64_t id = 0;
  std::string nom;
  std::string genre_image;
  double largeur = 0;
  double hauteur = 0;
  std::string origine;  // "import", "style" or "ia"
  std::string style;
  std::optional<std::int64_t> parent_id;
};

// {"id","nom","genre_image","largeur","hauteur","origine","style","parent_id"}
void champs_json(EcrivainJson& e, const ImageLore& i);

// PNG (full signature), JPEG, WebP (13 bytes at least) or SVG (a text test on the first 2048
// bytes); nothing otherwise.
std::optional<std::string_view> genre_d_image(std::string_view octets);

// What an id is within a manga.
enum class Parente { Absente, Source, Copie };
Resultat<Parente> parent_de_image(Connexion& c, std::int64_t manga_id, std::int64_t image_id);

// The manga's pictures in id order (never the bytes).
Resultat<std::vector<ImageLore>> lire_images_lore(Connexion& c, std::int64_t manga_id);

inline constexpr std::size_t TAILLE_MAX_STYLE = 40u * 1024u * 1024u;

// Stores a styled copy of a source picture of the manga. `origine` "ia" (exactly) gives an AI
// copy, any other text a computed style. The width and height are taken as given.
Resultat<ImageLore> ajouter_style_image(Connexion& c, std::int64_t manga_id, std::int64_t parent_id,
                                        std::string_view origine, std::string_view style, double largeur,
                                        double hauteur, std::string_view octets);

}  // namespace zarn::carte_monde
