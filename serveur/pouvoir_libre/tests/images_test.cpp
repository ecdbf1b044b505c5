// Pictures of power sheets: the sniff, the size limits on both sides of the route's body limit,
// and the GET's cache headers, through the real server.
#include "serveur/pouvoir_libre/images.hpp"

#include <string>

#include <gtest/gtest.h>

#include "serveur/http/tests/test_commun.hpp"
#include "serveur/pouvoir_libre/tests/arbre_outils.hpp"

namespace zarn::test {
namespace {

// These tests check that a sheet's picture is recognised by its bytes, on upload and again on
// reading, whatever type is declared or stored. The sniff is first tested alone; the other tests
// send requests to a server that shares the fixture's base, so SQL and HTTP see the same rows. In
// the upload test, sheet 141 keeps its picture from one request to the next, and the order of
// requests matters. The constant is the full PNG signature, used as the smallest valid picture or
// as the start of a larger one.
const std::string PNG("\x89PNG\r\n\x1a\n", 8);

TEST(ImagesFiche, Reconnaissance) {
  struct Cas {
    std::string octets;
    std::optional<std::string_view> attendu;
  };
  // The shortest accepted forms sit beside ones a byte shorter: four bytes for PNG, three for
  // JPEG, and thirteen for WebP. The four bytes after RIFF hold a size and may have any value, but
  // the WEBP mark after them must match.
  const Cas cas[] = {
      {std::string("\x89PNG", 4), "image/png"},
      {std::string("\x89PN", 3), std::nullopt},
      {std::string("\xFF\xD8\xFF", 3), "image/jpeg"},
      {std::string("\xFF\xD8", 2), std::nullopt},
      {"RIFF\x01\x02\x03\x04WEBPV", "image/webp"},
      {"RIFF\x01\x02\x03\x04WEBP", std::nullopt},  // 12 bytes
      {"RIFF\x01\x02\x03\x04WEBQV", std::nullopt},
      {"GIF89a......", std::nullopt},
      {"<svg xmlns='http://www.w3.org/2000/svg'/>", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cas) EXPECT_EQ(genre_image_fiche(c.octets), c.attendu) << c.octets;
}

TEST(ImagesFiche, EnvoiLectureRetraitParLeServeur) {
  Arbre b;
  // System 3 belongs to another manga while every path below says manga 1, so sheet 145 must
  // answer as if it did not exist.
  b.sql("INSERT INTO pouvoir_fiche (id, systeme_id, nom) VALUES (145, 3, 'Ailleurs')");
  EtatServeur etat;
  etat.base = b.base;
  ServeurEssai s(routeur_api(etat));
  const auto chemin = [](std::int64_t id, std::string_view suite = "") {
    return "/api/mangas/1/pouvoir/fiches/" + std::to_string(id) + "/image" + std::string(suite);
  };
  // The declared type is image/gif for every upload, a kind that is refused, so a success can only
  // come from the bytes.
  const auto envoyer = [&](std::int64_t id, std::string octets) {
    return s.envoyer(s.requete("POST", chemin(id), std::move(octets), {{"Content-Type", "image/gif"}}));
  };
  const auto message = [](const ReponseTest& r) { return corps_json(r)["message"].get<std::string>(); };

  EXPECT_EQ(s.envoyer(s.requete("GET", chemin(141))).statut, 404);
  // Exactly 8 MiB is accepted whatever the declared type; one byte more is the service's refusal.
  const std::string grande = PNG + std::string(IMAGE_FICHE_MAX - PNG.size(), 'x');
  auto r = envoyer(141, grande);
  ASSERT_EQ(r.statut, 200) << r.corps.substr(0, 200);
  // The upload answers with the list of sheets, where `a_image` tells that a picture exists.
  const auto fiches = corps_json(r)["fiches"];
  EXPECT_TRUE(
      std::any_of(fiches.begin(), fiches.end(), [](const auto& f) { return f["id"] == 141 && f["a_image"] == true; }));
  // The route's body limit lets this extra byte through, so the refusal is a 422 with a sentence
  // and not the transport's 413.
  auto trop = envoyer(141, grande + "x");
  EXPECT_EQ(trop.statut, 422);
  EXPECT_EQ(message(trop), "Image trop lourde : 8 Mo au plus.");
  // Beyond the route's limit the transport answers before the service.
  EXPECT_EQ(envoyer(141, std::string(IMAGE_FICHE_MAX + 1025, 'x')).statut, 413);
  // Too big and of the wrong kind: the size sentence; for another manga's sheet: not found first.
  EXPECT_EQ(message(envoyer(141, std::string(IMAGE_FICHE_MAX + 1, 'x'))), "Image trop lourde : 8 Mo au plus.");
  // Same body as the line above, but the sheet is looked up before the size is judged.
  EXPECT_EQ(envoyer(145, std::string(IMAGE_FICHE_MAX + 1, 'x')).statut, 404);

  const std::string jpeg("\xFF\xD8\xFF", 3);
  ASSERT_EQ(envoyer(141, jpeg).statut, 200);
  // This refusal must also leave the stored JPEG in place, which the GET below confirms.
  auto gif = envoyer(141, "GIF89a......");
  EXPECT_EQ(gif.statut, 422);
  EXPECT_EQ(message(gif), "Ce fichier n'est pas une image PNG, JPEG ou WebP.");

  // The `v` parameter does not prevent the sheet from being found. `no-cache` lets a browser keep
  // the picture but makes it ask again each time, which is what the tag is for.
  auto lue = s.envoyer(s.requete("GET", chemin(141, "?v=3")));
  ASSERT_EQ(lue.statut, 200);
  EXPECT_EQ(lue.corps, jpeg);
  EXPECT_EQ(*lue.entete("content-type"), "image/jpeg");
  EXPECT_EQ(*lue.entete("cache-control"), "no-cache");
  const std::string tag = *lue.entete("etag");
  // The header holds a list whose first tag does not match, so it has to be split and compared
  // item by item.
  auto meme = s.envoyer(s.requete("GET", chemin(141), {}, {{"If-None-Match", "W/\"autre\", " + tag}}));
  EXPECT_EQ(meme.statut, 304);
  EXPECT_TRUE(meme.corps.empty());

  // The same row id with other bytes gets another tag.
  ASSERT_EQ(envoyer(141, PNG).statut, 200);
  auto autre = s.envoyer(s.requete("GET", chemin(141), {}, {{"If-None-Match", tag}}));
  EXPECT_EQ(autre.statut, 200);
  EXPECT_NE(*autre.entete("etag"), tag);

  // Removing twice gives 200 both times: having no picture left is not an error.
  for (int fois = 0; fois < 2; ++fois) EXPECT_EQ(s.envoyer(s.requete("POST", chemin(141, "/retirer"))).statut, 200);
  EXPECT_EQ(s.envoyer(s.requete("GET", chemin(141))).statut, 404);
  // The picture becomes NULL, while its type becomes an empty string.
  EXPECT_EQ(b.ligne("SELECT coalesce(image, '-'), image_type FROM pouvoir_fiche WHERE id = 141"), "-|");
  for (const char* suite : {"", "/retirer"})
    EXPECT_EQ(s.envoyer(s.requete(*suite ? "POST" : "GET", chemin(145, suite))).statut, 404) << suite;
  // An id that is not a number is a bad request, not a missing sheet.
  EXPECT_EQ(s.envoyer(s.requete("GET", "/api/mangas/1/pouvoir/fiches/abc/image")).statut, 400);
}

// What a crafted project file may have left in a sheet's row: the stored type is never served,
// only what the bytes are, and never as a page.
TEST(ImagesFiche, ServieSelonSesOctets) {
  Arbre b;
  EtatServeur etat;
  etat.base = b.base;
  ServeurEssai s(routeur_api(etat));
  struct Cas {
    std::string nom;
    std::string octets;
    std::string type_stocke;
    int statut;
    std::string type_servi;
  };
  // `type_servi` follows the bytes in each 200 case. In the last case, echoing the stored type
  // would let its line break start a second header.
  const std::vector<Cas> cas{
      {"PNG déclaré HTML", PNG + "donnees", "text/html", 200, "image/png"},
      {"WebP déclaré PNG", std::string("RIFF\x01\x02\x03\x04WEBPVP8 ", 16), "image/png", 200, "image/webp"},
      {"page HTML déclarée PNG", "<html><script>fetch('/api/mangas')</script></html>", "image/png", 404, ""},
      {"page HTML déclarée HTML", "<!doctype html><script>1</script>", "text/html", 404, ""},
      {"SVG déclaré SVG", "<svg xmlns='http://www.w3.org/2000/svg'><script>1</script></svg>", "image/svg+xml", 404, ""},
      {"type avec saut de ligne", PNG, "image/png\r\nset-cookie: x=1", 200, "image/png"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    // Written straight into the row, because the upload route would refuse several of these
    // contents.
    ASSERT_TRUE(b.sous_verrou([&](Connexion& cx) {
      SQLite::Statement st(cx, "UPDATE pouvoir_fiche SET image = ?1, image_type = ?2 WHERE id = 141");
      st.bind(1, c.octets.data(), static_cast<int>(c.octets.size()));
      st.bind(2, c.type_stocke);
      st.exec();
    }));
    auto r = s.envoyer(s.requete("GET", "/api/mangas/1/pouvoir/fiches/141/image"));
    EXPECT_EQ(r.statut, c.statut);
    // Checked before the `continue`, so it covers the 404 answers too.
    EXPECT_EQ(r.entete("set-cookie"), nullptr);
    if (c.statut != 200) continue;
    EXPECT_EQ(r.corps, c.octets);
    EXPECT_EQ(*r.entete("content-type"), c.type_servi);
    // `nosniff` stops a browser from guessing another type, and the policy blocks loading and
    // scripts if the picture is opened as a page.
    EXPECT_EQ(*r.entete("x-content-type-options"), "nosniff");
    EXPECT_EQ(*r.entete("content-security-policy"), "default-src 'none'; sandbox");
  }
}

}  // namespace
}  // namespace zarn::test
