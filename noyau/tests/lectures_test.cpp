// lire_manga and lire_profil_manga on the shared connection.
#include <gtest/gtest.h>

#include "noyau/base/lectures.hpp"
#include "noyau/tests/base_outils.hpp"

namespace zarn {
namespace {

using test::RepertoireTemporaire;
using V = std::vector<std::string>;

// Members are destroyed in reverse order, so the shared connection held here is released before
// the temporary folder it lives in. Project 1 has a full profile, 2 has none, 3 has one with
// parcours_fait at 0, 4 has one whose columns are NULL, and 5 has stray commas in its tones.
struct Lectures : ::testing::Test {
  RepertoireTemporaire rep;
  BasePartagee base;
  void SetUp() override {
    auto b = ouvrir_base(rep.chemin());
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs on an unopened
    // base.
    ASSERT_TRUE(b);
    base = *b;
    ASSERT_TRUE(avec_base(base, [](Connexion& c) {
      c.exec(R"sql(
INSERT INTO manga (id, titre) VALUES (1, '  Kaze no Uta  '), (2, 'Sans profil'), (3, 'Atelier'), (4, 'Vide'),
  (5, 'Virgules');
INSERT INTO manga_profil (manga_id, genre, tons, monde, theme, heros) VALUES
  (1, 'shonen', 'epique,sombre', 'fantasy', 'amitie', 'orphelin'),
  (4, NULL, NULL, NULL, NULL, NULL),
  (5, 'seinen', ',epique,,sombre,', NULL, NULL, NULL);
INSERT INTO manga_profil (manga_id, genre, parcours_fait) VALUES (3, 'shojo', 0);
)sql");
    }));
  }
};

TEST_F(Lectures, ProjetEtProfil) {
  auto r = avec_base(base, [](Connexion& c) { return lire_manga(c, 1); });
  ASSERT_TRUE(r) << debug_erreur(r.error());
  EXPECT_EQ(r->id, 1);
  // The spaces around the title come back as stored: the reader does not trim.
  EXPECT_EQ(r->titre, "  Kaze no Uta  ");
  ASSERT_TRUE(r->profil);
  EXPECT_EQ(*r->profil, (ProfilManga{"shonen", {"epique", "sombre"}, "fantasy", "amitie", "orphelin", true}));
}

// A row full of NULLs (4) still counts as a profile, with empty fields, while no row (2) and a row
// with parcours_fait at 0 (3) both read as no profile. Both readers must agree on each case.
TEST_F(Lectures, ProfilAbsentOuPartiel) {
  struct Cas {
    std::int64_t id;
    std::optional<ProfilManga> attendu;
  };
  const Cas cas[] = {
      {2, std::nullopt},
      {3, std::nullopt},  // created by the workshop, questionnaire still to do
      {4, ProfilManga{std::nullopt, {}, std::nullopt, std::nullopt, std::nullopt, true}},
      {5, ProfilManga{"seinen", {"epique", "sombre"}, std::nullopt, std::nullopt, std::nullopt, true}},
  };
  for (const auto& k : cas) {
    SCOPED_TRACE(k.id);
    auto r = avec_base(base, [&](Connexion& c) { return lire_manga(c, k.id); });
    ASSERT_TRUE(r);
    EXPECT_EQ(r->profil, k.attendu);
    auto p = avec_base(base, [&](Connexion& c) { return lire_profil_manga(c, k.id); });
    ASSERT_TRUE(p);
    EXPECT_EQ(*p, k.attendu);
  }
}

TEST_F(Lectures, ProjetIntrouvable) {
  // Id 2 existed and was deleted; the other ids never did. They all give the same error value.
  ASSERT_TRUE(avec_base(base, [](Connexion& c) { c.exec("DELETE FROM manga WHERE id = 2"); }));
  for (std::int64_t id : {std::int64_t{2}, std::int64_t{0}, std::int64_t{-1}, std::int64_t{99}}) {
    SCOPED_TRACE(id);
    auto r = avec_base(base, [&](Connexion& c) { return lire_manga(c, id); });
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), Erreur::introuvable());
  }
}

TEST_F(Lectures, ErreurDeLaBase) {
  // A profile table that no longer reads as expected: the title already read is dropped.
  ASSERT_TRUE(
      avec_base(base, [](Connexion& c) { c.exec("ALTER TABLE manga_profil RENAME COLUMN tons TO tonalites"); }));
  // The manga row itself still reads well, so only the failing profile query can produce this
  // error. It must not pass for a project without a profile.
  auto r = avec_base(base, [](Connexion& c) { return lire_manga(c, 1); });
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().genre, Erreur::Genre::Base);
}

TEST_F(Lectures, ChapitreDuManga) {
  ASSERT_TRUE(avec_base(base, [](Connexion& c) {
    c.exec(
        "INSERT INTO arc (id, manga_id, rang, titre) VALUES (10, 1, 1, 'A'), (20, 2, 1, 'B');"
        "INSERT INTO chapitre (id, arc_id, rang, titre) VALUES (100, 10, 1, 'Un'), (200, 20, 1, 'Deux');");
  }));
  // Chapter 100 leads to project 1 through arc 10, while 200 leads to project 2 through arc 20. No
  // chapter at all is accepted, and a chapter of another project gets the same kind of error as
  // one that does not exist.
  const std::pair<std::optional<std::int64_t>, bool> cas[] = {
      {std::nullopt, true}, {100, true}, {200, false}, {999, false}};
  for (const auto& [chapitre, passe] : cas) {
    auto r = avec_base(base, [&](Connexion& c) { return verifier_chapitre_du_manga(c, 1, chapitre); });
    EXPECT_EQ(r.has_value(), passe) << chapitre.value_or(-1);
    if (!passe) {
      EXPECT_EQ(r.error().genre, Erreur::Genre::Introuvable);
    }
  }
}

// The text is cut at commas and empty pieces are dropped, so ",,a,,b," gives a and b. Spaces are
// kept: " a " stays as it is.
TEST(Tons, Decoupage) {
  EXPECT_EQ(decouper_tons(""), V{});
  EXPECT_EQ(decouper_tons("epique"), V{"epique"});
  EXPECT_EQ(decouper_tons("epique,sombre"), (V{"epique", "sombre"}));
  EXPECT_EQ(decouper_tons(",,a,,b,"), (V{"a", "b"}));
  EXPECT_EQ(decouper_tons(" a , b"), (V{" a ", " b"}));
}

}  // namespace
}  // namespace zarn
