/*
 * Checks how picture bytes are recognised by content and how a styled copy of a map picture is
 * refused or stored. The recognition test only calls genre_d_image on byte strings. The two others
 * build a BaseImages, which fills a test database with two mangas, a source picture, a copy of it
 * and a picture of the other manga; they send bytes through ajouter, compare the record or the
 * error that comes back, and query lore_image for what was written.
 */
#include "serveur/carte_monde/images.hpp"

#include <cmath>

#include <gtest/gtest.h>

#include "serveur/projets/tests/projets_outils.hpp"

namespace zarn::carte_monde {
namespace {

const std::string PNG("\x89PNG\r\n\x1A\n", 8);
const std::string JPEG("\xFF\xD8\xFF\xE0", 4);

TEST(ImagesCarte, Reconnaissance) {
  // The explicit length keeps the NUL bytes, at which a plain literal would stop. These 12 bytes
  // are not enough for WebP; one more byte is.
  const std::string webp12("RIFF\x04\x00\x00\x00WEBP", 12);
  struct Cas {
    std::string octets;
    std::optional<std::string_view> genre;
  };
  // The SVG tag is looked for in the first 2048 bytes only. In the last row "<svg>" takes 5 bytes
  // and the letters 2042, so the first byte of é is number 2048 and its second falls outside.
  const Cas cas[] = {
      {PNG, "image/png"},
      {PNG.substr(0, 7), std::nullopt},
      {std::string("\x89PNGxxxx", 8), std::nullopt},
      {"\xFF\xD8\xFF", "image/jpeg"},
      {"\xFF\xD8", std::nullopt},
      {webp12, std::nullopt},
      {webp12 + "V", "image/webp"},
      {"GIF89a", std::nullopt},
      {"", std::nullopt},
      {"<svg xmlns='http://www.w3.org/2000/svg'/>", "image/svg+xml"},
      {"\xEF\xBB\xBF\xEF\xBB\xBF\r\n\n  <SVG viewBox='0 0 1 1'></SVG>", "image/svg+xml"},
      {"<?xml version='1.0'?>\n<svg/>", "image/svg+xml"},
      {"<!-- dessin -->\n<svg/>", "image/svg+xml"},
      {"<?xml version='1.0'?>" + std::string(2100, ' ') + "<svg/>", std::nullopt},
      {"<!--" + std::string(2048, 'x') + "--><svg/>", std::nullopt},
      {"<html><svg/></html>", std::nullopt},
      // A character cut at the window's edge becomes U+FFFD and does not hide the tag.
      {"<svg>" + std::string(2042, 'a') + "\xC3\xA9", "image/svg+xml"},
  };
  for (const auto& k : cas) EXPECT_EQ(genre_d_image(k.octets), k.genre) << k.octets.substr(0, 40);
}

// Members are initialised in declaration order: the mangas must exist before their pictures, and
// source before copie, which names it as parent.
struct BaseImages : test::BaseProjets {
  std::int64_t m = manga("Atlas");
  std::int64_t autre = manga("Autre");
  std::int64_t source = image(m, {});
  std::int64_t copie = image(m, source);
  std::int64_t etrangere = image(autre, {});

  std::int64_t image(std::int64_t manga_id, std::optional<std::int64_t> parent) const {
    sql("INSERT INTO lore_image (manga_id, nom, genre_image, largeur, hauteur, origine, parent_id, image) VALUES (" +
        std::to_string(manga_id) + ", 'fond', 'image/svg+xml', 800, 600, 'import', " +
        (parent ? std::to_string(*parent) : "NULL") + ", x'00')");
    return entier("SELECT last_insert_rowid()");
  }
  Resultat<ImageLore> ajouter(std::int64_t parent, std::string_view origine, std::string_view style, double l, double h,
                              const std::string& octets) const {
    return avec_base(base,
                     [&](Connexion& c) { return ajouter_style_image(c, m, parent, origine, style, l, h, octets); });
  }
  std::int64_t nombre() const { return entier("SELECT count(*) FROM lore_image"); }
};

TEST(ImagesCarte, RefusDUneCopie) {
  BaseImages b;
  const std::string lourd(TAILLE_MAX_STYLE + 1, 'x');
  struct Cas {
    std::int64_t parent;
    double l, h;
    // A pointer, so that the oversized string is not copied into the table; the strings must
    // outlive it.
    const std::string* octets;
    Erreur erreur;
  };
  const std::string svg = "<svg/>", vide, png = PNG;
  // lourd is no picture either, yet it gets the weight message: size is checked before content.
  // "<svg/>" is refused as a style although genre_d_image knows SVG.
  const Cas cas[] = {
      {b.etrangere, 10, 10, &png, Erreur::introuvable()},
      {b.copie, 10, 10, &png, Erreur::introuvable()},
      {9999, 10, 10, &png, Erreur::introuvable()},
      {b.source, 10, 10, &lourd, Erreur::refuse("Ce style est trop lourd.")},
      {b.source, 10, 10, &vide, Erreur::refuse("Ce style n'est pas une image.")},
      {b.source, 10, 10, &svg, Erreur::refuse("Ce style n'est pas une image.")},
      {b.source, 0.5, 10, &png, Erreur::refuse("Cette image a une taille que Zarn ne sait pas lire.")},
      {b.source, 10, 40000.5, &png, Erreur::refuse("Cette image a une taille que Zarn ne sait pas lire.")},
      {b.source, 10, std::nan(""), &png, Erreur::refuse("Cette image a une taille que Zarn ne sait pas lire.")},
  };
  const auto avant = b.nombre();
  for (const auto& k : cas) {
    auto r = b.ajouter(k.parent, "style", "", k.l, k.h, *k.octets);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), k.erreur) << k.octets->size() << " " << k.l;
  }
  EXPECT_EQ(b.nombre(), avant);
}

TEST(ImagesCarte, CopieStockee) {
  BaseImages b;
  struct Cas {
    std::string origine, style;
    double l, h;
    std::string origine_stockee, style_stocke;
  };
  std::string accentue;
  for (int i = 0; i < 600; ++i) accentue += "é";
  // The style is trimmed and cut to 600 characters, not bytes: 601 é (1202 bytes) keep 600 letters
  // (1200 bytes). "ia" is stored as given, while "IA" and "" become "style".
  const Cas cas[] = {
      {"ia", "  aquarelle  ", 1, 40000, "ia", "aquarelle"},
      {"IA", "   ", 40000, 1, "style", ""},
      {"", std::string(700, 's'), 12.5, 8, "style", std::string(600, 's')},
      {"style", accentue + "é", 10, 10, "style", accentue},
  };
  for (const auto& k : cas) {
    auto r = b.ajouter(b.source, k.origine, k.style, k.l, k.h, JPEG);
    ASSERT_TRUE(r) << debug_erreur(r.error());
    EXPECT_EQ(r->nom, "");
    EXPECT_EQ(r->genre_image, "image/jpeg");
    EXPECT_EQ(r->origine, k.origine_stockee);
    EXPECT_EQ(r->style, k.style_stocke);
    EXPECT_EQ(r->largeur, k.l);
    EXPECT_EQ(r->hauteur, k.h);
    EXPECT_EQ(r->parent_id, b.source);
  }
  // Exactly 40 MiB passes the size check.
  std::string limite = PNG;
  // Padding after the signature reaches the exact limit and still reads as PNG.
  limite.resize(TAILLE_MAX_STYLE, '\0');
  auto r = b.ajouter(b.source, "ia", "x", 10, 10, limite);
  ASSERT_TRUE(r);
  EXPECT_EQ(b.entier("SELECT length(image) FROM lore_image WHERE id = " + std::to_string(r->id)),
            static_cast<std::int64_t>(TAILLE_MAX_STYLE));
  EXPECT_EQ(json::ecrire(json::JsonOrdonne(*r)),
            R"({"id":)" + std::to_string(r->id) +
                R"(,"nom":"","genre_image":"image/png","largeur":10.0,"hauteur":10.0,"origine":"ia","style":"x",)"
                R"("parent_id":)" +
                std::to_string(b.source) + "}");
}

}  // namespace
}  // namespace zarn::carte_monde
