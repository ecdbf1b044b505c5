#pragma once
// The kinds of picture Zarn keeps, told apart by their first bytes: a stored or declared media
// type is never trusted, so a file cannot pass for a picture by naming itself one.
#include <optional>
#include <string_view>

namespace zarn {

enum class GenreImage { Png, Jpeg, Webp, Svg };

// PNG (its first four bytes), JPEG (three), WebP ("RIFF", a size, "WEBP", 13 bytes at least)
// or SVG (an XML, comment or svg start, and an svg tag, within the first 2048 bytes); nothing
// for anything else. Every picture any part of Zarn accepts is one of these.
std::optional<GenreImage> reconnaitre_image(std::string_view octets);

// "image/png", "image/jpeg", "image/webp" or "image/svg+xml".
std::string_view type_media_image(GenreImage genre);

}  // namespace zarn
