/*
 * Tells picture kinds apart from their leading bytes and gives each its media type. The fixed
 * binary signatures are compared first; only bytes that match none of them are decoded as text and
 * searched for SVG.
 */
#include "types/image.hpp"

#include <string>

#include "types/casse.hpp"

namespace zarn {

namespace {

constexpr std::size_t FENETRE_SVG = 2048;
constexpr std::string_view BOM = "\xEF\xBB\xBF";

bool svg(std::string_view octets) {
  // Lower-casing decodes the window leniently: a character cut at its edge becomes U+FFFD.
  const auto texte = minuscules_unicode(octets.substr(0, FENETRE_SVG));
  std::string_view reste = texte;
  while (reste.starts_with(BOM)) reste.remove_prefix(BOM.size());
  // Trimming the end as well cannot hide a start tag.
  reste = retirer_blancs_unicode(reste);
  // An XML declaration or comment can open other documents too, so the svg tag must also appear
  // within the window.
  const bool ouverture = reste.starts_with("<?xml") || reste.starts_with("<svg") || reste.starts_with("<!--");
  return ouverture && texte.find("<svg") != std::string::npos;
}

}  // namespace

std::optional<GenreImage> reconnaitre_image(std::string_view o) {
  if (o.starts_with(std::string_view("\x89PNG", 4))) return GenreImage::Png;
  if (o.starts_with("\xFF\xD8\xFF")) return GenreImage::Jpeg;
  if (o.size() >= 13 && o.starts_with("RIFF") && o.substr(8, 4) == "WEBP") return GenreImage::Webp;
  if (svg(o)) return GenreImage::Svg;
  return std::nullopt;
}

std::string_view type_media_image(GenreImage genre) {
  switch (genre) {
    case GenreImage::Png: return "image/png";
    case GenreImage::Jpeg: return "image/jpeg";
    case GenreImage::Webp: return "image/webp";
    case GenreImage::Svg: return "image/svg+xml";
  }
  // Reached only by a value outside the enumeration, since the switch returns for its four kinds.
  return "application/octet-stream";
}

}  // namespace zarn
