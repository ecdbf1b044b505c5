// The old-map takeover in the real start: once, in the instance that serves, never again.
#include <gtest/gtest.h>
#include <signal.h>

#include "kit_test/repertoire.hpp"
#include "kit_test/zarn_lance.hpp"
#include "noyau/base/base.hpp"

using namespace zarn;
using namespace zarn::test;

namespace {

std::int64_t compter(const BasePartagee& base, const char* sql) {
  return *avec_base(base, [&](Connexion& c) -> std::int64_t { return c.execAndGet(sql).getInt64(); });
}

constexpr const char* REPRISE = "carte(s) de l'ancien éditeur reprise(s) dans la carte du monde";

}  // namespace

TEST(RepriseAuDemarrage, UneSeuleFoisParLInstanceQuiSert) {
  RepertoireTemporaire d;
  {
    auto base = ouvrir_base(d.chemin());
    ASSERT_TRUE(base);
    ASSERT_TRUE(avec_base(*base, [](Connexion& c) {
      c.exec("INSERT INTO manga (titre) VALUES ('Atlas')");
      c.exec(
          "INSERT INTO carte (manga_id, nom, genre_image, image) VALUES (1, 'Vieille', 'image/png', "
          "x'89504E470D0A1A0A0000000D49484452000006400000038408')");
      c.exec("INSERT INTO epingle (carte_id, x, y, libelle) VALUES (1, 0.5, 0.5, 'Port')");
    }));
  }
  for (int demarrage = 0; demarrage < 2; ++demarrage) {
    Processus zarn(binaire_zarn(), {}, environnement_zarn(d.chemin()));
    ASSERT_TRUE(zarn.attendre_ligne("zarn_serveur: Zarn est ouvert")) << zarn.sortie() << zarn.erreurs();
    zarn.signaler(SIGTERM);
    EXPECT_EQ(zarn.attendre_fin(), 0);
    EXPECT_EQ(zarn.sortie().find(REPRISE) != std::string::npos, demarrage == 0) << zarn.sortie();
    EXPECT_EQ(zarn.sortie().find("reprise des anciennes cartes impossible"), std::string::npos) << zarn.sortie();
  }
  auto base = ouvrir_base(d.chemin());
  ASSERT_TRUE(base);
  EXPECT_EQ(compter(*base, "SELECT count(*) FROM lore_image"), 1);
  EXPECT_EQ(compter(*base, "SELECT count(*) FROM carte_reprise WHERE dans_l_atlas = 1"), 1);
  EXPECT_EQ(compter(*base, "SELECT json_extract(donnees, '$.largeur') FROM lore_carte"), 1600);
  EXPECT_EQ(compter(*base, "SELECT json_extract(donnees, '$.reperes[0].x') FROM lore_carte"), 800);
}
