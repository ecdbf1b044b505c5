// What a stored picture is served as: every kind an upload accepts, and nothing that a browser
// could take for a page.
#include "types/image.hpp"

#include <gtest/gtest.h>

#include <string>

namespace zarn {
namespace {

TEST(Image, Reconnaissance) {
  struct Cas {
    std::string octets;
    std::optional<GenreImage> genre;
  };
  const Cas cas[] = {
      {std::string("\x89PNG\r\n\x1A\n", 8), GenreImage::Png},
      {std::string("\x89PNG", 4), GenreImage::Png},
      {std::string("\x89PN", 3), std::nullopt},
      {"\xFF\xD8\xFF", GenreImage::Jpeg},
      {"RIFF\x01\x02\x03\x04WEBPV", GenreImage::Webp},
      {"RIFF\x01\x02\x03\x04WEBP", std::nullopt},
      {"<svg xmlns='http://www.w3.org/2000/svg'/>", GenreImage::Svg},
      {"\xEF\xBB\xBF  <?xml version='1.0'?><svg/>", GenreImage::Svg},
      {"<html><svg/></html>", std::nullopt},
      {"<!doctype html><script>fetch('/api/mangas')</script>", std::nullopt},
      {"GIF89a......", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cas) EXPECT_EQ(reconnaitre_image(c.octets), c.genre) << c.octets;
  EXPECT_EQ(type_media_image(GenreImage::Svg), "image/svg+xml");
  EXPECT_EQ(type_media_image(GenreImage::Webp), "image/webp");
}

}  // namespace
}  // namespace zarn
