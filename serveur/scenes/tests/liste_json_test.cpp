// The scene list written as it is read gives the bytes of the list read whole then written.
#include <gtest/gtest.h>

#include "serveur/scenes/json.hpp"
#include "serveur/scenes/tests/scenes_outils.hpp"

namespace zarn {
namespace {

using test::BaseScenes;

std::string liste_lue_puis_ecrite(const BaseScenes& b, std::int64_t manga) {
  return repondre_scenes(avec_base(b.base, [&](Connexion& c) { return lister_scenes(c, manga); })).corps;
}

std::string liste_ecrite_en_lisant(const BaseScenes& b, std::int64_t manga) {
  auto r = avec_base(b.base, [&](Connexion& c) { return scenes_json(c, manga); });
  EXPECT_TRUE(r) << debug_erreur(r.error());
  return r ? *r : std::string();
}

TEST(ScenesListeJson, MemesOctetsQueLaListeLue) {
  BaseScenes b;
  const auto vide = b.manga("Vide");
  const auto m = b.manga("M");
  const auto ch = b.chapitre(m);
  // Texts a writer must escape or replace, long and empty, in and out of a chapter, with tied
  // and extreme ranks, and planning fields that need escaping too.
  const std::vector<std::pair<std::string, std::optional<std::int64_t>>> textes{
      {"", std::nullopt},
      {"Deux mots", ch},
      {"« Il a dit \"non\" » \\ puis\n\tl’été\r\x01", std::nullopt},
      {std::string(5000, 'a') + "é" + std::string(3000, 'b'), ch},
      {"\xf0\x9f\x99\x82 émoji", std::nullopt},
  };
  std::int64_t rang = 3;
  for (const auto& [texte, chapitre] : textes)
    b.scene(m, "Scène " + std::to_string(rang), rang % 2, texte, chapitre), ++rang;
  b.scene(m, "Au bout", std::numeric_limits<std::int64_t>::max());
  b.scene(m, "Avant tout", std::numeric_limits<std::int64_t>::min(), "x");
  b.sql("INSERT INTO scene (manga_id, titre, rang, texte) VALUES (" + std::to_string(m) +
        ", 'Octets', 2, CAST(X'6d6f74ff80c0afe28020' AS TEXT))");
  b.sql(
      "UPDATE scene SET but = 'veut \"tout\"', conflit = 'a\nb', charge = -1, objectif_mots = 100000, "
      "opposant = '\\', plan = 'é', retournement = 'x\x7f' WHERE titre = 'Scène 4'");

  for (const auto manga : {vide, m, std::int64_t{999}}) {
    SCOPED_TRACE(manga);
    EXPECT_EQ(liste_ecrite_en_lisant(b, manga), liste_lue_puis_ecrite(b, manga));
  }
  EXPECT_EQ(liste_ecrite_en_lisant(b, vide), "[]");
}

}  // namespace
}  // namespace zarn
