/*
 * Inserts cards straight into the database, asks for their images through the real route handlers,
 * and checks that the bytes decide both the answer and its content type. The stored type is free
 * to lie: it must neither change what is served nor reach a header. A card is found only under its
 * own manga, and a failing database is answered as an internal error, not as a missing image. The
 * tests build a fresh database each, so ids and rows do not carry over from one to the next.
 */
#include "serveur/projets/carte_image.hpp"

#include <gtest/gtest.h>

#include "serveur/projets/tests/projets_outils.hpp"

using namespace zarn;
using test::attendre_erreur;
using test::BaseProjets;
using test::type_contenu;

namespace {

// Writes the row without going through the API, so a test can pair a type with bytes that
// contradict it. The image is bound with its size, which makes it a blob and keeps the NUL bytes
// inside it. A failed insert throws and ends the test, since the id returned would mean nothing.
std::int64_t carte(const BaseProjets& b, std::int64_t manga_id, const std::string& genre, const std::string& octets) {
  auto r = avec_base(b.base, [&](Connexion& c) -> std::int64_t {
    SQLite::Statement st(c, "INSERT INTO carte (manga_id, nom, genre_image, image) VALUES (?1, 'Carte', ?2, ?3)");
    st.bind(1, manga_id);
    st.bind(2, genre);
    st.bind(3, octets.data(), static_cast<int>(octets.size()));
    st.exec();
    return c.getLastInsertRowid();
  });
  if (!r) throw std::runtime_error(debug_erreur(r.error()));
  return *r;
}

std::string octets_png() {
  std::string s("\x89PNG\r\n\x1a\n", 8);
  // 7 and 256 share no factor, so the value runs through all 256 bytes in every 256 steps.
  for (int i = 0; i < 70'000; ++i) s += static_cast<char>(i * 7 % 256);  // every byte value, NUL included
  return s;
}

}  // namespace

// Served as what its bytes are, whatever type is stored beside them, and never as a page.
TEST(CarteImage, ImageServieSelonSesOctets) {
  BaseProjets b;
  auto m = b.manga("Cartes");
  struct Cas {
    std::string genre;
    std::string octets;
    int statut;
    std::string type_servi;
  };
  // The length is given because a NUL follows the first four bytes: built from the bare literal,
  // the string would stop there.
  const std::string jpeg("\xff\xd8\xff\xe0\0\x10JFIF\0", 11);
  // The two short WebP cases mark the limit: the 12 bytes from RIFF to WEBP are not enough, and
  // one byte more is served.
  for (const auto& c : std::vector<Cas>{{"image/png", octets_png(), 200, "image/png"},
                                        {"image/jpeg", jpeg, 200, "image/jpeg"},
                                        {"image/webp", std::string("RIFF\x04\0\0\0WEBPV", 13), 200, "image/webp"},
                                        {"image/webp", octets_png(), 200, "image/png"},
                                        {"image/webp", std::string("RIFF\x04\0\0\0WEBP", 12), 404, ""},
                                        {"image/png", "<html><script>fetch('/api/mangas')</script></html>", 404, ""},
                                        {"image/png", "", 404, ""}}) {
    SCOPED_TRACE(c.genre + " " + std::to_string(c.octets.size()));
    auto id = carte(b, m, c.genre, c.octets);
    auto r = b.get("/api/mangas/" + std::to_string(m) + "/cartes/" + std::to_string(id) + "/image");
    EXPECT_EQ(r.statut, c.statut);
    if (c.statut != 200) continue;
    EXPECT_EQ(type_contenu(r), c.type_servi);
    EXPECT_EQ(*r.entete("x-content-type-options"), "nosniff");
    EXPECT_EQ(*r.entete("content-security-policy"), "default-src 'none'; sandbox");
    EXPECT_EQ(r.corps, c.octets);
  }
}

TEST(CarteImage, CarteTrouveeSeulementParSonManga) {
  BaseProjets b;
  auto a = b.manga("A");
  auto autre = b.manga("B");
  auto id = carte(b, a, "image/png", octets_png());
  // In turn: an existing manga that does not own the card, an absent manga, an absent card under
  // the right manga, and negative ids. The same 404 for all four means the reply does not tell
  // which part was wrong.
  for (auto [manga, carte_id] :
       std::vector<std::pair<std::int64_t, std::int64_t>>{{autre, id}, {autre + 100, id}, {a, id + 1}, {-1, -1}}) {
    SCOPED_TRACE(std::to_string(manga) + "/" + std::to_string(carte_id));
    attendre_erreur(b.get("/api/mangas/" + std::to_string(manga) + "/cartes/" + std::to_string(carte_id) + "/image"),
                    404, "introuvable", "Cet élément n'existe pas ou plus.");
  }
  EXPECT_EQ(b.get("/api/mangas/" + std::to_string(a) + "/cartes/" + std::to_string(id) + "/image").statut, 200);
}

TEST(CarteImage, TypeStockeJamaisDansLaReponse) {
  BaseProjets b;
  auto m = b.manga("Abîmé");
  // Only a file written outside the program gets past the column check.
  b.sql("PRAGMA ignore_check_constraints = ON");
  auto id = carte(b, m, "image/png\r\nset-cookie: x=1", octets_png());
  b.sql("PRAGMA ignore_check_constraints = OFF");
  auto r = b.get("/api/mangas/" + std::to_string(m) + "/cartes/" + std::to_string(id) + "/image");
  EXPECT_EQ(r.statut, 200);
  EXPECT_EQ(type_contenu(r), "image/png");
  for (const auto& [nom, valeur] : r.entetes) EXPECT_EQ(valeur.find("set-cookie"), std::string::npos) << nom;
}

TEST(CarteImage, PanneDeLaBaseEnErreurInterne) {
  BaseProjets b;
  auto m = b.manga("Sans table");
  // A temporary table hides the real one from unqualified names: the statement cannot prepare.
  b.sql("CREATE TEMP TABLE carte (x)");
  // No card was inserted, so a query that ran would give 404. Getting 500 shows that a failed
  // query is not taken for an absent row.
  attendre_erreur(b.get("/api/mangas/" + std::to_string(m) + "/cartes/" + std::to_string(1) + "/image"), 500, "interne",
                  "Un problème est survenu. Rien n'a été perdu.");
}
