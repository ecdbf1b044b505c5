#pragma once
// What an SVG picture's geometry attributes say about its cost to draw, read without drawing:
// how many vertices a path places markers on, how much a transform may enlarge, a plain length.
// Each is an upper bound of what the browser makes of the text, errors included.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace zarn::svg {

// The vertices of path data ("M0 0L10 5z"): one per segment, plus the first. The browser draws
// up to the first error; past one, every number left counts as a vertex.
std::uint64_t sommets_chemin(std::string_view d);
// The numbers of a list ("0,0 10 5"), as a polyline's points.
std::uint64_t nombres(std::string_view texte);
// How much a transform list ("translate(4) scale(2 3) rotate(9)") may enlarge what it moves: 1
// for none, infinity when it cannot be read.
double agrandissement(std::string_view transformation);

// The pixels the browser decodes for a picture carried in a link ("data:image/png;base64,…"):
// a PNG, JPEG, WebP or GIF, whatever media type the link names, read from its first bytes (0
// when they are too short to say it: the browser cannot decode them either); nothing for any
// other link or bytes.
std::optional<std::uint64_t> pixels_image_incorporee(std::string_view lien);

// A viewBox's four numbers ("0 0 400 300"), its width and height above 0; none otherwise.
std::optional<std::array<double, 4>> boite_de_vue(std::string_view texte);

struct Longueur {
  double valeur = 0;
  bool pourcent = false;
};
// A length in user units: a number, with "px" or "%" or nothing; none for any other unit or text.
std::optional<Longueur> longueur(std::string_view texte);

}  // namespace zarn::svg
