// Removing and moving the items of the structure workshop's four lists.
#include <gtest/gtest.h>

#include "serveur/atelier/tests/atelier_outils.hpp"

namespace zarn {
namespace {

// Moves and removes items of the workshop's lists through the server, then reads the order back
// from the database. The constructor fills manga 1 with four revelations whose ranks have a tie
// and gaps, plus one for manga 2 that must never change. Tests send a move with deplacer and
// compare ordre's text, such as "A:1,B:3,C:3,D:7", so both the sequence and the ranks are checked.
// Each test, and each case of the move table, starts from a new fixture because a move rewrites
// ranks.
struct Listes : test::ServeurScenes {
  std::int64_t m = b.manga("M");
  std::int64_t autre = b.manga("Autre");
  // A, B, C, D in list order, with a tie and gaps in their ranks; one item of another manga.
  Listes() {
    b.sql(
        "INSERT INTO atelier_revelation (id, manga_id, rang, texte) VALUES (1, 1, 1, 'A'), (2, 1, 3, 'B'), "
        "(3, 1, 3, 'C'), (4, 1, 7, 'D'), (5, 2, 1, 'E')");
  }
  std::string ordre(const std::string& table = "atelier_revelation", const std::string& colonne = "texte") const {
    // Sorted by rang, then id, so tied items have a fixed order: B (id 2) comes before C (id 3)
    // while both hold 3.
    return b.ligne("SELECT group_concat(x, ',') FROM (SELECT " + colonne + " || ':' || rang AS x FROM " + table +
                   " WHERE manga_id = 1 ORDER BY rang, id)");
  }
  test::ReponseTest deplacer(const std::string& genre, std::int64_t id, const std::string& sens) const {
    return post("/api/mangas/1/atelier/tovik/" + genre + "/" + std::to_string(id) + "/deplacer/" + sens);
  }
};

TEST(TovikElements, Deplacer) {
  struct Cas {
    const char* nom;
    std::int64_t id;
    const char* sens;
    const char* ordre;
  };
  // A negative number means one place earlier, zero or a positive one means one place later,
  // whatever its size: -5 moves C by a single place. A move that happens renumbers the list from
  // 1, so 1,3,3,7 becomes 1,2,3,4; at either end nothing is written and the gaps stay.
  const std::vector<Cas> cas{
      {"le premier plus tôt : rien n'est écrit", 1, "-1", "A:1,B:3,C:3,D:7"},
      {"le dernier plus tard : rien n'est écrit", 4, "0", "A:1,B:3,C:3,D:7"},
      {"seul le signe compte", 4, "5", "A:1,B:3,C:3,D:7"},
      {"sens 0 : une place plus tard", 2, "0", "A:1,C:2,B:3,D:4"},
      {"égalité : le plus récent passe devant", 3, "-5", "A:1,C:2,B:3,D:4"},
      {"premier vers le second", 1, "+1", "B:1,A:2,C:3,D:4"},
  };
  for (const auto& c : cas) {
    Listes e;
    auto r = e.deplacer("revelation", c.id, c.sens);
    ASSERT_EQ(r.statut, 200) << c.nom << r.corps;
    EXPECT_EQ(e.ordre(), c.ordre) << c.nom;
    // The reply is the page after the move.
    const auto etat = test::lire_json(r.corps);
    std::string textes;
    for (const auto& x : etat["revelations"]) textes += x["texte"].get<std::string>();
    std::string attendu;
    // Picks the letters that open an entry, at the start or after a comma: "A:1,C:2,B:3,D:4" gives
    // "ACBD", the order the reply must show.
    for (const char* p = c.ordre; *p; ++p)
      if (*p >= 'A' && *p <= 'D' && (p == c.ordre || p[-1] == ',')) attendu += *p;
    EXPECT_EQ(textes, attendu) << c.nom;
  }
  Listes e;
  EXPECT_EQ(e.b.ligne("SELECT rang FROM atelier_revelation WHERE id = 5"), "1");
  e.deplacer("revelation", 5, "0");  // another manga's: refused, nothing moves anywhere
  // This move does renumber manga 1, so the check below shows that the renumbering stops at the
  // manga's own rows.
  e.deplacer("revelation", 2, "1");
  EXPECT_EQ(e.b.ligne("SELECT rang FROM atelier_revelation WHERE id = 5"), "1");
}

TEST(TovikElements, ListeDUnSeulEtAutresGenres) {
  Listes e;
  e.b.sql("INSERT INTO atelier_lieu (id, manga_id, rang, nom) VALUES (1, 1, 4, 'Seul')");
  EXPECT_EQ(e.deplacer("lieu", 1, "1").statut, 200);
  EXPECT_EQ(e.deplacer("lieu", 1, "-1").statut, 200);
  // A single item has no neighbour on either side, so both moves answer 200 and the rang stays 4
  // instead of being renumbered to 1.
  EXPECT_EQ(e.ordre("atelier_lieu", "nom"), "Seul:4");

  e.b.sql("INSERT INTO atelier_echange (id, manga_id, rang, titre) VALUES (1, 1, 5, 'x'), (2, 1, 5, 'y')");
  EXPECT_EQ(e.deplacer("echange", 2, "-1").statut, 200);
  // Both had rang 5, so swapping their ranks would have changed nothing; renumbering by position
  // is what puts y first.
  EXPECT_EQ(e.ordre("atelier_echange", "titre"), "y:1,x:2");
  e.b.sql("INSERT INTO atelier_symbole (id, manga_id, rang, nom) VALUES (1, 1, 0, 's'), (2, 1, 0, 't')");
  EXPECT_EQ(e.deplacer("symbole", 1, "0").statut, 200);
  EXPECT_EQ(e.ordre("atelier_symbole", "nom"), "t:1,s:2");
}

TEST(TovikElements, Retirer) {
  Listes e;
  auto r = e.post("/api/mangas/1/atelier/tovik/revelation/2/retirer");
  ASSERT_EQ(r.statut, 200) << r.corps;
  EXPECT_EQ(e.ordre(), "A:1,C:3,D:7");  // no renumbering
  EXPECT_EQ(test::lire_json(r.corps)["revelations"].size(), 3u);

  // A symbol goes with its appearances; a place leaves its lore sheet in the universe.
  const auto scene = e.b.scene(e.m, "S", 1);
  e.b.sql("INSERT INTO atelier_symbole (id, manga_id, rang, nom) VALUES (3, 1, 1, 'Sabre')");
  // Gives the symbol one appearance, so the later count of 0 shows that it went with the symbol
  // and was not missing from the start.
  e.b.sql("INSERT INTO atelier_apparition (symbole_id, scene_id) VALUES (3, " + std::to_string(scene) + ")");
  const auto lore = test::lore(e.b, e.m, "lieu", "Forge");
  e.b.sql("INSERT INTO atelier_lieu (id, manga_id, rang, nom, lore_id) VALUES (9, 1, 1, 'Forge', " +
          std::to_string(lore) + ")");
  EXPECT_EQ(e.post("/api/mangas/1/atelier/tovik/symbole/3/retirer").statut, 200);
  EXPECT_EQ(e.post("/api/mangas/1/atelier/tovik/lieu/9/retirer").statut, 200);
  EXPECT_EQ(e.b.entier("SELECT count(*) FROM atelier_apparition"), 0);
  EXPECT_EQ(e.b.entier("SELECT count(*) FROM lore_fiche"), 1);
}

TEST(TovikElements, Refus) {
  Listes e;
  const std::string introuvable = "Cet élément n'existe pas ou plus.";
  // A word that is not one of the four lists, including voix, a capital letter or a plural, is a
  // 404 like a missing item. An id or a direction that is not a number is a 400.
  const std::vector<test::CasRefus> cas{
      {"voix", "POST", "/api/mangas/1/atelier/tovik/voix/1/retirer", "", 404, introuvable},
      {"capitale", "POST", "/api/mangas/1/atelier/tovik/Revelation/1/retirer", "", 404, introuvable},
      {"mot inconnu", "POST", "/api/mangas/1/atelier/tovik/lieux/1/deplacer/1", "", 404, introuvable},
      {"autre manga", "POST", "/api/mangas/1/atelier/tovik/revelation/5/retirer", "", 404, introuvable},
      {"manga absent", "POST", "/api/mangas/9/atelier/tovik/revelation/1/deplacer/1", "", 404, introuvable},
      {"élément absent", "POST", "/api/mangas/1/atelier/tovik/revelation/99/deplacer/-1", "", 404, introuvable},
      {"sens illisible", "POST", "/api/mangas/1/atelier/tovik/revelation/1/deplacer/haut", "", 400, ""},
      {"id illisible", "POST", "/api/mangas/1/atelier/tovik/revelation/un/retirer", "", 400, ""},
  };
  test::verifier_refus(e, cas);
  // Five includes the revelation of manga 2, and the unchanged ranks show that no refused move
  // renumbered the list.
  EXPECT_EQ(e.b.entier("SELECT count(*) FROM atelier_revelation"), 5);
  EXPECT_EQ(e.ordre(), "A:1,B:3,C:3,D:7");
}

}  // namespace
}  // namespace zarn
