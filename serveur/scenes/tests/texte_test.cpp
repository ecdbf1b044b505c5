// Saving a scene's text and the daily tally of words gained.
#include "serveur/scenes/texte.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>

#include "serveur/scenes/tests/scenes_outils.hpp"

namespace zarn {
namespace {

using test::BaseScenes;

// Checks what saving a scene's text stores, what it adds to the day's tally and when it is turned
// down. Each test writes its scenes straight into a BaseScenes database, calls changer_texte_scene
// through avec_base, and compares the result and the scene and ecriture_jour tables with what is
// expected. The word counts come from mots(n), which joins n copies of one word with single spaces
// and gives an empty string for 0, so a gain can be read straight from the numbers in the cases.
std::string mots(int n) {
  std::string t;
  for (int i = 0; i < n; ++i) t += i ? " mot" : "mot";
  return t;
}

// Each case has its own database, but its steps save to the same scene, so a step's gain is
// measured against the text the previous step left.
TEST(TexteScene, GainsDuJour) {
  struct Etape {
    std::string texte;
    std::string jour;
    std::uint32_t mots_scene;
    std::string tally;  // "jour=mots,..." of ecriture_jour after the step
  };
  struct Cas {
    const char* nom;
    std::vector<Etape> etapes;
  };
  // A gain is the rise over the stored text, not over the day's best. Saving 100, 90, then 100
  // words adds 100, 0 and 10, hence 110. A day written with a one-digit month is accepted and
  // keeps its own key, so going from 2 to 3 words under the two-digit spelling adds 1 to a
  // separate row.
  const Cas cas[] = {
      {"même texte deux fois",
       {{mots(5), "2024-01-05", 5, "2024-01-05=5"}, {mots(5), "2024-01-05", 5, "2024-01-05=5"}}},
      {"100 puis 90 puis 100",
       {{mots(100), "2024-01-05", 100, "2024-01-05=100"},
        {mots(90), "2024-01-05", 90, "2024-01-05=100"},
        {mots(100), "2024-01-05", 100, "2024-01-05=110"}}},
      {"jour suivant",
       {{mots(3), "2024-01-05", 3, "2024-01-05=3"}, {mots(7), "2024-01-06", 7, "2024-01-05=3,2024-01-06=4"}}},
      {"texte vide puis blanc", {{"", "2024-01-05", 0, ""}, {"   \n ", "2024-01-05", 0, ""}}},
      {"heure après le jour", {{mots(2), "2024-01-05T23:59", 2, "2024-01-05=2"}}},
      {"mois sur un chiffre : autre clé",
       {{mots(2), "2024-1-05", 2, "2024-1-05=2"}, {mots(3), "2024-01-05", 3, "2024-01-05=1,2024-1-05=2"}}},
      {"blancs autour du jour : la clé du jour rogné", {{mots(4), "  2024-05-01 ", 4, "2024-05-01=4"}}},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    BaseScenes b;
    const auto m = b.manga("M");
    const auto id = b.scene(m, "S", 1);
    for (const auto& e : c.etapes) {
      auto r = avec_base(b.base, [&](Connexion& cx) { return changer_texte_scene(cx, m, id, {e.texte, e.jour, {}}); });
      ASSERT_TRUE(r) << debug_erreur(r.error());
      EXPECT_TRUE(r->remplace);
      EXPECT_EQ(r->scene.texte, e.texte);
      EXPECT_EQ(r->scene.mots, e.mots_scene);
      // With no tally row, group_concat yields NULL, which ligne shows as <NULL>; that is what an
      // empty expected tally stands for. The inner ORDER BY keeps the days in a fixed order.
      EXPECT_EQ(
          b.ligne("SELECT group_concat(jour || '=' || mots, ',') FROM (SELECT * FROM ecriture_jour ORDER BY jour)"),
          e.tally.empty() ? "<NULL>" : e.tally);
    }
  }
}

TEST(TexteScene, CoupeA200000Caracteres) {
  BaseScenes b;
  const auto m = b.manga("M");
  const auto id = b.scene(m, "S", 1);
  std::string long_texte;
  // Four characters but six bytes per turn, so the limit falls exactly where the extra words
  // begin. Those two words must be missing from the text and from both counts: 50000, not 50002.
  for (int i = 0; i < 50000; ++i) long_texte += "été ";  // 200,000 characters
  long_texte += "fin coupée";
  auto r = avec_base(b.base, [&](Connexion& c) {
    return changer_texte_scene(c, m, id, {long_texte, "2024-01-05", {}});
  });
  ASSERT_TRUE(r);
  EXPECT_EQ(r->scene.texte, long_texte.substr(0, long_texte.size() - std::string("fin coupée").size()));
  EXPECT_EQ(r->scene.mots, 50000u);
  EXPECT_EQ(b.entier("SELECT mots FROM ecriture_jour"), 50000);
}

// The tally is kept per manga and day, so 3 and 8 words on one date stay in two rows and don't add
// up to 11.
TEST(TexteScene, DeuxMangasLeMemeJour) {
  BaseScenes b;
  const auto m1 = b.manga("Un");
  const auto m2 = b.manga("Deux");
  const auto s1 = b.scene(m1, "S", 1);
  const auto s2 = b.scene(m2, "S", 1);
  ASSERT_TRUE(avec_base(b.base, [&](Connexion& c) {
    return changer_texte_scene(c, m1, s1, {mots(3), "2024-01-05", {}});
  }));
  ASSERT_TRUE(avec_base(b.base, [&](Connexion& c) {
    return changer_texte_scene(c, m2, s2, {mots(8), "2024-01-05", {}});
  }));
  EXPECT_EQ(b.ligne("SELECT group_concat(manga_id || '=' || mots) FROM ecriture_jour"),
            std::to_string(m1) + "=3," + std::to_string(m2) + "=8");
}

// A save names the version of the stored text it writes over: it goes through while that is the
// stored text, and is refused with nothing written (text, tally) once the text moved elsewhere.
TEST(TexteScene, VersionDuTexteEcrase) {
  const std::string lu = version_texte_scene("texte lu");
  struct Cas {
    const char* nom;
    std::string stocke;  // the stored text when the save comes
    std::optional<std::string> version;
    bool remplace;
  };
  // The version is compared as an exact string, so an unreadable one is treated like an outdated
  // one and not as a bad request. The uppercase row relies on the digest of this text containing
  // at least one letter.
  const Cas cas[] = {
      {"sans version : comme avant", "texte lu", std::nullopt, true},
      {"la version du texte stocké", "texte lu", lu, true},
      {"texte vide et sa version", "", version_texte_scene(""), true},
      {"le texte a changé ailleurs", "autre onglet, autres mots", lu, false},
      {"le texte a été vidé ailleurs", "", lu, false},
      {"une version illisible", "texte lu", "pas une empreinte", false},
      {"la version en majuscules n'est pas la même", "texte lu",
       [&] {
         std::string m = lu;
         // The cast to unsigned char is needed because toupper is undefined for negative values
         // other than EOF.
         for (auto& ch : m) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
         return m;
       }(),
       false},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    BaseScenes b;
    const auto m = b.manga("M");
    const auto id = b.scene(m, "S", 1, c.stocke);
    auto r = avec_base(b.base, [&](Connexion& cx) {
      return changer_texte_scene(cx, m, id, {mots(9), "2024-01-05", c.version});
    });
    // An outdated version is still a successful result: remplace is false and the scene returned
    // carries the text now stored.
    ASSERT_TRUE(r) << debug_erreur(r.error());
    EXPECT_EQ(r->remplace, c.remplace);
    EXPECT_EQ(r->scene.texte, c.remplace ? mots(9) : c.stocke);
    EXPECT_EQ(b.ligne("SELECT texte FROM scene"), c.remplace ? mots(9) : c.stocke);
    // Nine words exceed every stored text in the table, so a save that goes through must add a
    // row, and no row means the tally was left alone.
    EXPECT_EQ(b.entier("SELECT count(*) FROM ecriture_jour"), c.remplace ? 1 : 0);
  }
}

// The version follows the stored text: the first 200,000 characters, as a later read gives them.
TEST(TexteScene, VersionDuTexteCoupe) {
  BaseScenes b;
  const auto m = b.manga("M");
  const auto id = b.scene(m, "S", 1);
  // The stored text is the 200,000 letters alone; " fin" lies past the cut.
  const std::string long_texte = std::string(200000, 'a') + " fin";
  auto r = avec_base(b.base, [&](Connexion& c) {
    return changer_texte_scene(c, m, id, {long_texte, "2024-01-05", {}});
  });
  ASSERT_TRUE(r);
  const auto version = version_texte_scene(r->scene.texte);
  // A caller that took the version of what it sent, and not of what came back, would have its next
  // save refused.
  EXPECT_NE(version, version_texte_scene(long_texte));
  auto suite = avec_base(b.base, [&](Connexion& c) {
    return changer_texte_scene(c, m, id, {long_texte + " encore", "2024-01-05", version});
  });
  ASSERT_TRUE(suite);
  EXPECT_TRUE(suite->remplace);
}

TEST(TexteScene, RefusEtPanneNeChangentRien) {
  BaseScenes b;
  const auto m = b.manga("M");
  const auto autre = b.manga("Autre");
  const auto id = b.scene(m, "S", 1, "ancien texte");
  struct Cas {
    std::int64_t manga, scene;
    std::string jour;
    Erreur erreur;
  };
  // Month 13 has the right shape but is no real month, so the check goes beyond the pattern. The
  // scene named under another manga does exist, yet gets the same answer as an unknown manga.
  const std::vector<Cas> cas{
      {m, id, "2024-13-01", Erreur::refuse("Le jour doit s'écrire AAAA-MM-JJ.")},
      {m, id + 50, "05/01/2024", Erreur::refuse("Le jour doit s'écrire AAAA-MM-JJ.")},  // the day before the scene
      {autre, id, "2024-01-05", Erreur::introuvable()},
      {999, id, "2024-01-05", Erreur::introuvable()},
  };
  for (const auto& c : cas) {
    auto r = avec_base(b.base, [&](Connexion& cx) {
      return changer_texte_scene(cx, c.manga, c.scene, {mots(9), c.jour, {}});
    });
    ASSERT_FALSE(r) << c.jour;
    EXPECT_EQ(r.error(), c.erreur) << c.jour;
  }
  // The tally fails: the text is not kept either.
  b.sql("CREATE TRIGGER panne BEFORE INSERT ON ecriture_jour BEGIN SELECT RAISE(ABORT, 'panne'); END");
  // The text is updated before the tally row is inserted, so the trigger fires with the new text
  // already written, and only the rollback brings the old one back. Nine words against two make
  // sure that insert is attempted.
  auto panne = avec_base(b.base, [&](Connexion& cx) {
    return changer_texte_scene(cx, m, id, {mots(9), "2024-01-05", {}});
  });
  ASSERT_FALSE(panne);
  EXPECT_EQ(panne.error().genre, Erreur::Genre::Base);
  EXPECT_EQ(b.ligne("SELECT texte FROM scene"), "ancien texte");
  EXPECT_EQ(b.entier("SELECT count(*) FROM ecriture_jour"), 0);
}

}  // namespace
}  // namespace zarn
