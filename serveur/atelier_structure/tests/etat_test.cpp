// The structure workshop's page: the whole reply on a small project, byte for byte, and what the
// loader does with rows whose links went away.
#include "serveur/atelier_structure/etat.hpp"

#include <gtest/gtest.h>

#include "serveur/atelier/tests/atelier_outils.hpp"

namespace zarn {
namespace {

// Checks what the page of the structure workshop returns, first as exact text, then after linked
// rows are deleted, and finally calls the helper functions that the saves and moves rely on. The
// rows are inserted with SQL in an order that differs from the expected one, so the reply shows
// the loader's own sorting. The exact comparison covers field order, nulls and versions, which
// means that a change to any of them has to be made here too.
TEST(TovikHttp, EtatEntierOctetPourOctet) {
  test::ServeurScenes e;
  auto& b = e.b;
  const auto m = b.manga("M");
  const auto autre = b.manga("Autre");
  EXPECT_EQ(e.get("/api/mangas/1/atelier/tovik").corps,
            R"({"lieux":[],"symboles":[],"revelations":[],"voix":[],"echanges":[],"fiches_lore":[]})");

  const auto rin = test::fiche(b, m, "personnage", "Rin");
  // Takes sheet id 2, which is why Jo is 3 in the reply; the sheet itself must not appear among
  // the voices.
  test::fiche(b, m, "univers", "Empire");
  const auto jo = test::fiche(b, m, "personnage", "Jo");
  test::fiche(b, autre, "personnage", "Loin");
  const auto forge = test::lore(b, m, "lieu", "forge");
  test::lore(b, m, "region", "Archipel");
  test::lore(b, autre, "lieu", "Ailleurs");
  // Scene "Deux" is created first and gets id 1, although it comes second in the story. The
  // appearances in the reply start with scene 2, which shows that they follow the story and not
  // the ids.
  const auto s2 = b.scene(m, "Deux", 2);
  const auto s1 = b.scene(m, "Un", 1);
  const auto ch = b.chapitre(m);
  const auto v = [](std::int64_t x) { return std::to_string(x); };
  // Port is inserted first, so it has id 1 but rang 2, and the page must list Forge before it. The
  // place of manga 2 must stay out of the reply.
  b.sql(
      "INSERT INTO atelier_lieu (manga_id, rang, nom, role, reflet, changement, lore_id) VALUES (1, 2, 'Port', "
      "'depart', "
      "'calme', 'tempête', NULL), (1, 1, 'Forge', '', 'feu', '', " +
      v(forge) + "), (2, 1, 'Loin', '', '', '', NULL)");
  b.sql(
      "INSERT INTO atelier_symbole (id, manga_id, rang, nom, debut, fin) VALUES (7, 1, 1, 'Sabre', 'rouillé', "
      "'brillant')");
  b.sql("INSERT INTO atelier_apparition (symbole_id, scene_id, sens) VALUES (7, " + v(s2) + ", 'tiré'), (7, " + v(s1) +
        ", 'caché')");
  // Both have rang 1, so their order in the reply comes from the id.
  b.sql(
      "INSERT INTO atelier_revelation (manga_id, rang, texte, genre, chapitre_id, force) VALUES (1, 1, 'Le père vit', "
      "'retournement', " +
      v(ch) + ", 3), (1, 1, 'Un traître', 'revelation', NULL, 1)");
  // Only Jo has a stored voice. Rin must still be listed, with empty texts and a version of her
  // own.
  b.sql("INSERT INTO atelier_voix (fiche_id, manga_id, maniere, mots, tics, jamais) VALUES (" + v(jo) +
        ", 1, 'sèche', 'bon', 'hm', 'merci')");
  b.sql(
      "INSERT INTO atelier_echange (manga_id, rang, titre, scene_id, dit, veut, cache, entend) VALUES (1, 1, 'Rin à "
      "Jo', " +
      v(s1) + ", 'a', 'b', 'c', 'd'), (1, 2, 'Seul', NULL, '', '', '', '')");

  auto r = e.get("/api/mangas/1/atelier/tovik");
  EXPECT_EQ(r.statut, 200);
  EXPECT_EQ(test::type_reponse(r), "application/json");
  EXPECT_EQ(
      r.corps,
      R"({"lieux":[{"id":2,"nom":"Forge","role":"","reflet":"feu","changement":"","lore_id":1,"lore_nom":"forge",)"
      R"("version":"371818c0ba18b47471e52cecde54592f"},)"
      R"({"id":1,"nom":"Port","role":"depart","reflet":"calme","changement":"tempête","lore_id":null,"lore_nom":"",)"
      R"("version":"ae54a79b86eeeb2296578c11caa572a8"}],)"
      R"("symboles":[{"id":7,"nom":"Sabre","debut":"rouillé","fin":"brillant","apparitions":[)"
      R"({"scene_id":2,"sens":"caché"},{"scene_id":1,"sens":"tiré"}],"version":"264e5f062bc55a09e4b6bfd4d86bce4f"}],)"
      R"("revelations":[{"id":1,"texte":"Le père vit","genre":"retournement","chapitre_id":1,"force":3,)"
      R"("version":"a23fe7c92a97fcfb2b3dbc8dbc4d9be6"},)"
      R"({"id":2,"texte":"Un traître","genre":"revelation","chapitre_id":null,"force":1,)"
      R"("version":"25f4afdb296c7b8e7089fce13fa38b23"}],)"
      R"("voix":[{"fiche_id":1,"nom":"Rin","maniere":"","mots":"","tics":"","jamais":"",)"
      R"("version":"7ee35c62e090f2d1440831879a4e1de0"},)"
      R"({"fiche_id":3,"nom":"Jo","maniere":"sèche","mots":"bon","tics":"hm","jamais":"merci",)"
      R"("version":"0cd00913ddb97f4c9fd58514c85ce979"}],)"
      R"("echanges":[{"id":1,"titre":"Rin à Jo","scene_id":2,"dit":"a","veut":"b","cache":"c","entend":"d",)"
      R"("version":"b1b1a76fc9b295071d8d59b09af70606"},)"
      R"({"id":2,"titre":"Seul","scene_id":null,"dit":"","veut":"","cache":"","entend":"",)"
      R"("version":"110124589b3c7ddec3b4a2e759bc55c4"}],)"
      R"("fiches_lore":[[2,"Archipel"],[1,"forge"]]})");
  (void)rin;

  // Links that went away: the sheet, the chapter, the scene.
  b.sql("DELETE FROM lore_fiche WHERE id = " + v(forge));
  // The rows that pointed to the deleted ones remain: each link below reads as null, and the
  // place's lore_nom becomes empty. An appearance has nothing left without its scene, so the
  // symbol keeps one of its two.
  b.sql("DELETE FROM chapitre");
  b.sql("DELETE FROM scene WHERE id = " + v(s1));
  auto apres = test::lire_json(e.get("/api/mangas/1/atelier/tovik").corps);
  EXPECT_TRUE(apres["lieux"][0]["lore_id"].is_null());
  EXPECT_EQ(apres["lieux"][0]["lore_nom"], "");
  EXPECT_TRUE(apres["revelations"][0]["chapitre_id"].is_null());
  EXPECT_TRUE(apres["echanges"][0]["scene_id"].is_null());
  EXPECT_EQ(apres["symboles"][0]["apparitions"].size(), 1u);

  // A well-formed id that matches no manga is a 404, while text that is not entirely a number is a
  // 400.
  EXPECT_EQ(e.get("/api/mangas/99/atelier/tovik").statut, 404);
  EXPECT_EQ(e.get("/api/mangas/1x/atelier/tovik").statut, 400);
}

// Calls the helpers directly on a connection, without the server. The results are gathered as
// numbers in one vector, so a single comparison covers them and an SQL error inside TRY makes the
// ASSERT fail.
TEST(TovikOutils, VerificationEtRangSuivant) {
  test::BaseScenes b;
  const auto m = b.manga("M");
  const auto autre = b.manga("Autre");
  b.sql("INSERT INTO atelier_echange (id, manga_id, rang, titre) VALUES (5, " + std::to_string(autre) +
        ", 1, 'x'), (6, " + std::to_string(m) + ", 7, 'y'), (8, " + std::to_string(m) + ", 2, 'z')");
  auto r = avec_base(b.base, [&](Connexion& c) -> Resultat<std::vector<std::int64_t>> {
    std::vector<std::int64_t> v;
    v.push_back(verifier_element_atelier(c, TableAtelier::Echange, m, 6).has_value());
    v.push_back(verifier_element_atelier(c, TableAtelier::Echange, m, 5).has_value());  // another manga's
    // Id 6 exists and belongs to this manga, but as an exchange: the check has to look in the
    // table it was given.
    v.push_back(verifier_element_atelier(c, TableAtelier::Lieu, m, 6).has_value());
    // The ranks in this manga are 7 and 2, so the next is 7 + 1 = 8, not the number of rows plus
    // one. The symbol list is empty and starts at 1.
    v.push_back(TRY(rang_suivant_atelier(c, TableAtelier::Echange, m)));
    v.push_back(TRY(rang_suivant_atelier(c, TableAtelier::Symbole, m)));
    return v;
  });
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, (std::vector<std::int64_t>{1, 0, 0, 8, 1}));
  // The word must match exactly, without trimming or case folding. Even voix is refused, although
  // it is a valid kind for a save, because voices are not one of the ordered lists.
  for (const char* mot : {"voix", "Lieu", "lieux", " lieu", ""}) EXPECT_FALSE(table_element_tovik(mot)) << mot;
}

}  // namespace
}  // namespace zarn
