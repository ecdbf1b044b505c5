// The writing workshop's page: how a box row reads back as its filing, the settings read from the
// profile, the hearts with the hero's campaign cells, and the whole reply on a small project.
#include "serveur/atelier/etat.hpp"

#include <gtest/gtest.h>

#include "serveur/atelier/tests/atelier_outils.hpp"

namespace zarn {
namespace {

using P = PlaceAtelier;
using test::BaseScenes;

// The page is tested in layers: the pure reading of one box row, the loaded structure on a bare
// database, then the written JSON as the server sends it. A row with the status carnet has no
// place whatever its columns hold; otherwise the place column decides, and the linked sheet's kind
// serves as a fallback when the place or the step is empty.
TEST(LirePlaceBoite, TableDesLignes) {
  struct Cas {
    const char* nom;
    std::string place, etape;
    std::optional<std::int64_t> fiche, scene;
    std::optional<std::string> genre_fiche;
    std::string statut;
    std::optional<P> attendu;
  };
  // A typed empty optional for the two id columns, standing for a NULL in the row.
  const std::optional<std::int64_t> aucun;
  // With sheet 4 and no place, the kind "personnage" gives a character target and "univers" a
  // fiche target. If the kind is missing too, the sheet is gone and nothing is returned, even
  // though the id is still there. An unknown place gives nothing rather than an error.
  const std::vector<Cas> cas{
      {"carnet, quoi qu'il tienne", "monde", "", 4, 5, "univers", "carnet", std::nullopt},
      {"personnage", "personnage", "", 4, aucun, "personnage", "brouillon", P::vers_id(VersPlace::Personnage, 4)},
      {"personnage sans fiche", "personnage", "", aucun, aucun, std::nullopt, "brouillon", std::nullopt},
      {"symbole", "symbole", "", aucun, aucun, std::nullopt, "canon", P::sans_cible(VersPlace::Symbole)},
      {"étape", "etape", "etapes.plan", aucun, aucun, std::nullopt, "brouillon", P::vers_etape("etapes.plan")},
      {"étape vide, repli sur la fiche", "etape", "", 4, aucun, "univers", "canon", P::vers_id(VersPlace::Fiche, 4)},
      {"étape vide sans fiche", "etape", "", aucun, aucun, std::nullopt, "canon", std::nullopt},
      {"scène du projet", "scene", "", aucun, 5, std::nullopt, "brouillon", P::vers_id(VersPlace::Scene, 5)},
      {"scène disparue", "scene", "", aucun, aucun, std::nullopt, "brouillon", std::nullopt},
      {"monde", "monde", "", 4, aucun, "personnage", "brouillon", P::sans_cible(VersPlace::Monde)},
      {"fiche", "fiche", "", 4, aucun, "univers", "brouillon", P::vers_id(VersPlace::Fiche, 4)},
      {"fiche sans id", "fiche", "", aucun, aucun, std::nullopt, "brouillon", std::nullopt},
      {"sans place, fiche de personnage", "", "", 4, aucun, "personnage", "brouillon",
       P::vers_id(VersPlace::Personnage, 4)},
      {"sans place, fiche d'univers", "", "", 4, aucun, "univers", "canon", P::vers_id(VersPlace::Fiche, 4)},
      {"sans place, fiche effacée", "", "", 4, aucun, std::nullopt, "brouillon", std::nullopt},
      {"place inconnue", "ailleurs", "", aucun, aucun, std::nullopt, "brouillon", std::nullopt},
  };
  for (const auto& c : cas) {
    // The view points into the case's own string, which outlives the call; a missing kind stays
    // distinct from an empty one.
    const std::optional<std::string_view> genre =
        c.genre_fiche ? std::optional<std::string_view>(*c.genre_fiche) : std::nullopt;
    EXPECT_EQ(lire_place_boite(c.place, c.etape, c.fiche, c.scene, genre, c.statut), c.attendu) << c.nom;
  }
}

// The column genre_recit wins when it is filled. Otherwise the genre is derived from the column
// genre, which holds the readership: 'josei' gives "shojo" and 'kodomo' gives "shonen".
TEST(ChargerAtelier, ReglageDepuisLeProfil) {
  struct Cas {
    const char* nom;
    std::string ligne;  // the profile row's values, or none
    std::string genre, format;
  };
  // Readerships are matched with their case, so 'Shonen' is unknown and leaves the genre empty.
  // Without a profile row the genre is empty and the format is manga.
  const std::vector<Cas> cas{
      {"pas de profil", "", "", "manga"},
      {"public josei", "'', 'manga', 'josei'", "shojo", "manga"},
      {"public kodomo", "'', 'manga', 'kodomo'", "shonen", "manga"},
      {"genre du récit d'abord", "'polar', 'manga', 'seinen'", "polar", "manga"},
      {"roman", "'', 'roman', NULL", "", "roman"},
      {"scénario", "'sf', 'scenario', 'shonen'", "sf", "scenario"},
      {"public inconnu", "'', 'manga', 'Shonen'", "", "manga"},
  };
  for (const auto& c : cas) {
    BaseScenes b;
    const auto m = b.manga("M");
    // An empty string means that no profile row is inserted at all, which is a different case from
    // a row of empty values.
    if (!c.ligne.empty())
      b.sql("INSERT INTO manga_profil (manga_id, genre_recit, format, genre) VALUES (" + std::to_string(m) + ", " +
            c.ligne + ")");
    auto e = avec_base(b.base, [&](Connexion& k) { return charger_atelier(k, m); });
    ASSERT_TRUE(e) << c.nom;
    EXPECT_EQ(e->reglage.genre, c.genre) << c.nom;
    EXPECT_EQ(cle(e->reglage.format), c.format) << c.nom;
  }
}

// The hero is created last and must still come first; the others keep their order of creation,
// since "Sans cœur" precedes "Mentor". The universe sheet has no heart, hence three entries for
// four sheets.
TEST(ChargerAtelier, CoeursLeHerosDAbordAvecSesCases) {
  BaseScenes b;
  const auto m = b.manga("M");
  const auto sans = test::fiche(b, m, "personnage", "Sans cœur");
  const auto mentor = test::fiche(b, m, "personnage", "Mentor");
  test::fiche(b, m, "univers", "Empire");
  const auto heros = test::fiche(b, m, "personnage", "Héros");
  const auto id = [](std::int64_t v) { return std::to_string(v); };
  // The hero's row has a text in every field, so a value starting with "ligne" in the result would
  // betray a read from the row where the cell should count.
  b.sql(
      "INSERT INTO fiche_coeur (fiche_id, manga_id, role, desir, besoin_psy, besoin_moral, faiblesse, blessure, "
      "changement) "
      "VALUES (" +
      id(heros) + ", " + id(m) + ", 'heros', 'ligne d', 'ligne p', 'morale', 'ligne f', 'plaie', 'ligne c'), (" +
      id(mentor) + ", " + id(m) + ", 'mentor', 'savoir', '', '', '', '', '')");
  // Only two of the hero's four cells exist; the other two must read as empty and not fall back to
  // the row.
  b.sql("INSERT INTO campagne_reponse (manga_id, mission, question, texte) VALUES (" + id(m) +
        ", 'etapes.faiblesse', 1, 'besoin'), (" + id(m) + ", 'premisse.changement', 0, 'change')");
  auto e = avec_base(b.base, [&](Connexion& k) { return charger_atelier(k, m); });
  ASSERT_TRUE(e);
  ASSERT_EQ(e->coeurs.size(), 3u);
  const CoeurLu& h = e->coeurs[0];
  EXPECT_EQ(h.fiche_id, heros);
  // The four campaign fields come from the cells, even empty; the other two from the row.
  EXPECT_EQ(h.desir, "");
  EXPECT_EQ(h.besoin_psy, "besoin");
  EXPECT_EQ(h.faiblesse, "");
  EXPECT_EQ(h.changement, "change");
  EXPECT_EQ(h.besoin_moral, "morale");
  EXPECT_EQ(h.blessure, "plaie");
  // A character without a fiche_coeur row is listed all the same, with empty fields.
  EXPECT_EQ(e->coeurs[1].fiche_id, sans);
  EXPECT_EQ(e->coeurs[1].role, "");
  EXPECT_EQ(e->coeurs[2].desir, "savoir");

  // An unknown project is an error, not an empty page.
  auto absent = avec_base(b.base, [&](Connexion& k) { return charger_atelier(k, m + 1); });
  EXPECT_EQ(absent.error(), Erreur::introuvable());
}

// The expected text holds literal ids, so the inserts below must keep their order: projects 1 and
// 2, sheets 1 to 4, ideas 1 to 8. Adding a row in the middle shifts the ids that follow.
TEST(AtelierHttp, EtatEntierOctetPourOctet) {
  test::ServeurScenes e;
  auto& b = e.b;
  const auto m = b.manga("M");
  b.manga("Autre");
  b.sql("INSERT INTO manga_profil (manga_id, genre_recit, format, genre) VALUES (1, '', 'roman', 'josei')");
  const auto rin = test::fiche(b, m, "personnage", "Rin");
  const auto kai = test::fiche(b, m, "personnage", "Kaï");
  const auto empire = test::fiche(b, m, "univers", "Empire");
  test::fiche(b, m, "univers", "Archipel");
  const auto port = b.scene(m, "Le port", 1);
  // The row's desir must not appear in the reply, because the cell written next, "Venger", is the
  // one that counts for a hero.
  b.sql("INSERT INTO fiche_coeur (fiche_id, manga_id, role, desir, besoin_moral) VALUES (" + std::to_string(kai) +
        ", 1, 'heros', 'dans la ligne', 'morale')");
  b.sql("INSERT INTO campagne_reponse (manga_id, mission, question, texte) VALUES (1, 'etapes.desir', 0, 'Venger')");
  // Of the eight ideas the box shows 8, 3, 2 and 1, newest first. Left out are the reserve (4),
  // the brouillon whose place cannot be read (5), the proposed one (6) and the other project's
  // (7). Idea 3 has only a sheet link, yet it shows as filed under that sheet.
  test::idee(b, m, "Rin a peur");
  test::idee(b, m, "Au port", "brouillon", "place = 'scene', scene_id = " + std::to_string(port));
  test::idee(b, m, "L'empereur", "canon", "fiche_id = " + std::to_string(empire));
  test::idee(b, m, "gardée", "reserve");
  test::idee(b, m, "sans place", "brouillon");
  test::idee(b, m, "proposée", "propose");
  test::idee(b, 2, "autre projet");
  test::idee(b, m, "rien");
  // Inserted polar first, these answers come back with action first; the row of project 2 must not
  // appear.
  b.sql(
      "INSERT INTO atelier_reponse_genre (manga_id, genre, question, texte) VALUES (1, 'polar', 2, 'Qui ment ?'), "
      "(1, 'action', 0, 'Un duel'), (2, 'sf', 0, 'ailleurs')");

  auto r = e.get("/api/mangas/1/atelier");
  EXPECT_EQ(r.statut, 200);
  EXPECT_EQ(test::type_reponse(r), "application/json");
  const std::string cree = R"("cree_le":"2024-05-01T10:00:00Z")";
  // The comparison covers key order, null fields and the version strings, so a change in how a
  // version is computed fails here as well. The universe sheets are sorted by name: Archipel, id
  // 4, comes before Empire, id 3.
  EXPECT_EQ(
      r.corps,
      R"({"reglage":{"genre":"shojo","format":"roman","version":"c39ccfa233a250e927bcf296b4134d84"},)"
      R"("genre_suggere":null,"coeurs":[)"
      R"({"fiche_id":2,"nom":"Kaï","role":"heros","desir":"Venger","besoin_psy":"","besoin_moral":"morale",)"
      R"("faiblesse":"","blessure":"","changement":"","version":"1f0d9c3922059c80985953cebc8d71db"},)"
      R"({"fiche_id":1,"nom":"Rin","role":"","desir":"","besoin_psy":"","besoin_moral":"","faiblesse":"",)"
      R"("blessure":"","changement":"","version":"6074cc755400fa932e5ee3abcc0e864e"}],"boite":[)"
      R"({"id":8,"texte":"rien",)" +
          cree +
          R"(,"rangee":null,"proposition":null},)"
          R"({"id":3,"texte":"L'empereur",)" +
          cree +
          R"(,"rangee":{"vers":"fiche","cible":3},"proposition":null},)"
          R"({"id":2,"texte":"Au port",)" +
          cree +
          R"(,"rangee":{"vers":"scene","cible":1},"proposition":null},)"
          R"({"id":1,"texte":"Rin a peur",)" +
          cree +
          R"(,"rangee":null,"proposition":{"place":{"vers":"personnage","cible":1},"indice":"Rin","par_l_ia":false}}],)"
          // garde l'espace ordinaire : the answer was written by SQL as it stands.
          R"("fiches":[[4,"Archipel"],[3,"Empire"]],"reponses_genre":[["action",0,"Un duel"],["polar",2,"Qui ment ?"]]})");
  (void)rin;

  EXPECT_EQ(e.get("/api/mangas/99/atelier").statut, 404);
  EXPECT_EQ(e.get("/api/mangas/x/atelier").statut, 400);
}

// A box of megabytes leaves in pieces as it is written: the pieces and the rest make the page
// written whole, each piece is a full one, and the reply (the read and a write that answers the
// page) comes chunked with the same bytes.
TEST(AtelierHttp, GrandePageVerseeEnMorceaux) {
  test::ServeurScenes e;
  auto& b = e.b;
  const auto m = b.manga("M");
  test::fiche(b, m, "personnage", "Rin");
  // Each of the 3000 texts holds 300 random hex digits, about 900,000 characters in all, and
  // quotation marks that JSON has to escape. The modulo shares the rows equally between three
  // statuses the box can list.
  b.sql(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
      "INSERT INTO idee (manga_id, texte, origine, statut, valide_par_auteur, cree_le) "
      R"(SELECT 1, 'Rin "' || i || '" ' || hex(randomblob(150)), 'auteur', )"
      "CASE i % 3 WHEN 0 THEN 'carnet' WHEN 1 THEN 'brouillon' ELSE 'canon' END, 1, '2024-05-01T10:00:00Z' "
      "FROM n");
  // Without a place, the brouillon and canon rows would be left out of the box and the page would
  // be a third of its size.
  b.sql("UPDATE idee SET place = 'monde' WHERE statut != 'carnet'");

  // The texts are random, so the reference cannot be written in the test: it is this page, built
  // whole from the same database.
  const auto entiere = avec_base(b.base, [&](Connexion& c) { return page_atelier(c, m); });
  ASSERT_TRUE(entiere);
  // Makes sure the page is big enough for the count of pieces below to mean something.
  ASSERT_GT(entiere->size(), 4 * MORCEAU_DEVERSE);
  std::vector<std::string> pieces;
  // The callback receives the full pieces in order and the return value holds only what is left
  // after the last one, so neither makes the page alone.
  const auto reste = avec_base(b.base, [&](Connexion& c) {
    return page_atelier(c, m, [&](std::string&& p) { pieces.push_back(std::move(p)); });
  });
  ASSERT_TRUE(reste);
  ASSERT_GE(pieces.size(), 4u);
  std::string recolle;
  for (const auto& p : pieces) {
    EXPECT_GE(p.size(), MORCEAU_DEVERSE);
    recolle += p;
  }
  EXPECT_EQ(recolle + *reste, *entiere);

  const auto r = e.get("/api/mangas/1/atelier");
  EXPECT_EQ(r.statut, 200);
  EXPECT_EQ(test::type_reponse(r), "application/json");
  // The header must be present before it is dereferenced on the next line. A chunked reply carries
  // no content-length.
  ASSERT_NE(r.entete("transfer-encoding"), nullptr);
  EXPECT_EQ(*r.entete("transfer-encoding"), "chunked");
  EXPECT_EQ(r.entete("content-length"), nullptr);
  EXPECT_EQ(r.corps, *entiere);

  const auto ecrite = e.post("/api/mangas/1/atelier/boite", R"({"texte":"Une de plus"})");
  EXPECT_EQ(ecrite.statut, 200);
  ASSERT_NE(ecrite.entete("transfer-encoding"), nullptr);
  // The page is read again after the post, because the added idea makes the first reference out of
  // date.
  const auto apres = avec_base(b.base, [&](Connexion& c) { return page_atelier(c, m); });
  ASSERT_TRUE(apres);
  EXPECT_EQ(ecrite.corps, *apres);
  // Shows that the write did change the page, so the equality above is not a match with the old
  // content.
  EXPECT_NE(*apres, *entiere);
}

}  // namespace
}  // namespace zarn
