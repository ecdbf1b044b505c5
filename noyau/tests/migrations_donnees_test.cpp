// The data moves of migrations 17, 22, 23, 24, 25 and 26, each on a fixture built at the
// version before it.
#include <gtest/gtest.h>

#include "noyau/tests/base_outils.hpp"

namespace zarn {
namespace {

using test::colonne;
using test::entier;
using test::RepertoireTemporaire;
using V = std::vector<std::string>;

// Each test fills a base at the version before its migration with preparer, moves it one step with
// migrer_jusqua, then compares rows joined into text. The connection is declared after the folder
// so that it is closed first.
struct Donnees : ::testing::Test {
  RepertoireTemporaire rep;
  std::unique_ptr<Connexion> c;
  void preparer(int version, const char* sql) {
    // The SQL is written against the schema of that version, so its tables and columns may no
    // longer exist after the migration under test.
    c = test::base_en_version(rep.chemin() / "zarn.sqlite", version);
    c->exec(sql);
  }
  // In SQLite, || with a NULL makes the whole result NULL, hence the coalesce around the nullable
  // columns in these queries.
  V lignes(const std::string& sql) { return colonne(*c, sql); }
};

// Branch 3 becomes a rubric with its name trimmed and its description as regle. Branches 4 and 6,
// whose names are empty or blank, are named after their id, and branch 5, which is not JSON, is
// left out without stopping the migration. The branch id becomes the rank.
TEST_F(Donnees, Migration17BranchesEnRubriquesEtChampsDeDepart) {
  preparer(16, R"sql(
INSERT INTO manga (id, titre) VALUES (1, 'A');
INSERT INTO pouvoir_systeme (id, manga_id, nom) VALUES (1, 1, 'Souffle'), (2, 1, 'Ombre');
INSERT INTO pouvoir_branche (id, systeme_id, donnees) VALUES
  (3, 1, '{"nom":" Feu ","description":"brûle"}'), (4, 1, '{"nom":""}'), (5, 1, 'pas du json'), (6, 1, '{"nom":"   "}');
)sql");
  test::migrer_jusqua(*c, 17);
  // Only system 1 has branches, so only it gets a level. System 2 has none, yet receives the same
  // starting fields as system 1 below.
  EXPECT_EQ(lignes("SELECT systeme_id || ':' || rang || ':' || nom FROM pouvoir_niveau ORDER BY id"), V{"1:0:Branche"});
  EXPECT_EQ(
      lignes("SELECT systeme_id || '|' || coalesce(parent_id, 'nul') || '|' || nom || '|' || regle || '|' || rang "
             "FROM pouvoir_rubrique ORDER BY id"),
      (V{"1|nul|Feu|brûle|3", "1|nul|Branche 4||4", "1|nul|Branche 6||6"}));
  const V champs{"apparence|Apparence|texte|0",        "image|Image|image|1",
                 "capacites|Capacités|liste|2",        "limites|Limites|liste|3",
                 "stades|Stades d'évolution|stades|4", "puissance|Puissance|jauge|5"};
  for (int s : {1, 2}) {
    SCOPED_TRACE(s);
    EXPECT_EQ(lignes("SELECT cle || '|' || nom || '|' || sorte || '|' || rang FROM pouvoir_champ WHERE systeme_id = " +
                     std::to_string(s) + " ORDER BY id"),
              champs);
  }
}

// An entry whose place still holds becomes a brouillon and keeps it; otherwise it becomes a free
// idea in the carnet. Entry 4 names the place etape without a stage, so it loses the place. Entry
// 2 loses it too, because its fiche is deleted after the insert, but it keeps its etape text.
TEST_F(Donnees, Migration22BoiteAIdeesVersIdees) {
  preparer(21, R"sql(
INSERT INTO manga (id, titre) VALUES (1, 'A');
INSERT INTO fiche (id, manga_id, genre, nom) VALUES (1, 1, 'personnage', 'Aki'), (2, 1, 'personnage', 'Partie');
INSERT INTO scene (id, manga_id, rang, titre) VALUES (1, 1, 0, 'S');
INSERT INTO idee (id, manga_id, texte, origine, statut) VALUES (10, 1, 'déjà là', 'auteur', 'carnet');
INSERT INTO boite_idee (id, manga_id, texte, cree_le, place, etape, fiche_id, scene_id) VALUES
  (1, 1, 'libre', '2024-01-01T00:00:00Z', '', '', NULL, NULL),
  (2, 1, 'perso parti', '2024-01-02T00:00:00Z', 'personnage', 'etapes.desir', 2, NULL),
  (3, 1, 'étape', '2024-01-03T00:00:00Z', 'etape', 'etapes.desir', NULL, NULL),
  (4, 1, 'étape vide', '2024-01-04T00:00:00Z', 'etape', '', NULL, NULL),
  (5, 1, 'scène', '2024-01-05T00:00:00Z', 'scene', '', NULL, 1),
  (6, 1, 'monde', '2024-01-06T00:00:00Z', 'monde', '', NULL, NULL),
  (7, 1, 'perso', '2024-01-07T00:00:00Z', 'personnage', '', 1, NULL);
DELETE FROM fiche WHERE id = 2;
)sql");
  test::migrer_jusqua(*c, 22);
  // Idea 10 was there before, so the seven entries take ids 11 to 17 in the order of the box, and
  // id > 10 selects the copies alone. Their dates are carried over, not set to the time of the
  // migration.
  EXPECT_EQ(
      lignes("SELECT id || '|' || texte || '|' || origine || '|' || statut || '|' || valide_par_auteur || '|' || "
             "place || '|' || etape || '|' || coalesce(fiche_id, '-') || '|' || coalesce(scene_id, '-') || '|' || "
             "coalesce(seance_id, '-') || '|' || cree_le FROM idee WHERE id > 10 ORDER BY id"),
      (V{"11|libre|auteur|carnet|1|||-|-|-|2024-01-01T00:00:00Z",
         "12|perso parti|auteur|carnet|1||etapes.desir|-|-|-|2024-01-02T00:00:00Z",
         "13|étape|auteur|brouillon|1|etape|etapes.desir|-|-|-|2024-01-03T00:00:00Z",
         "14|étape vide|auteur|carnet|1|||-|-|-|2024-01-04T00:00:00Z",
         "15|scène|auteur|brouillon|1|scene||-|1|-|2024-01-05T00:00:00Z",
         "16|monde|auteur|brouillon|1|monde||-|-|-|2024-01-06T00:00:00Z",
         "17|perso|auteur|brouillon|1|personnage||1|-|-|2024-01-07T00:00:00Z"}));
  EXPECT_EQ(entier(*c, "SELECT count(*) FROM sqlite_master WHERE name IN ('boite_idee', 'boite_par_manga')"), 0);
  // The copies enter the search index and the sync journal like any insert.
  EXPECT_EQ(entier(*c, "SELECT count(*) FROM cherche WHERE rowid IN (SELECT 16 * id + 1 FROM idee WHERE id > 10)"), 7);
  // The journal holds the idea's own id, while the search index queried above packs it: idea 11
  // sits at rowid 16 * 11 + 1 = 177.
  EXPECT_EQ(entier(*c, "SELECT count(*) FROM synchro_ligne WHERE table_nom = 'idee' AND rowid_local > 10"), 7);
}

// The profile's own genre wins, and a setting that differs from it goes to genre_recit: project 1
// stays shonen and keeps seinen there. Project 4 has a profile without a genre, so seinen fills
// it. For project 6 both agree and genre_recit stays empty.
TEST_F(Donnees, Migration23ReglagesDeLAtelierDansLeProfil) {
  preparer(22, R"sql(
INSERT INTO manga (id, titre) VALUES (1, 'a'), (2, 'b'), (3, 'c'), (4, 'd'), (5, 'e'), (6, 'f');
INSERT INTO manga_profil (manga_id, genre, tons, monde) VALUES (1, 'shonen', 'epique', 'm'), (4, NULL, NULL, NULL),
  (5, 'shojo', NULL, NULL), (6, 'seinen', NULL, NULL);
INSERT INTO atelier_reglage (manga_id, genre, format) VALUES (1, 'seinen', 'roman'), (2, 'shojo', 'scenario'),
  (3, 'polar', 'manga'), (4, 'seinen', 'roman'), (6, 'seinen', 'manga');
)sql");
  test::migrer_jusqua(*c, 23);
  // Projects 2 and 3 had no profile, so one is created with parcours_fait at 0. The setting shojo
  // fits the profile's genre, but polar does not and goes to genre_recit, leaving the genre NULL.
  // Project 5 had no setting and gets the format manga.
  EXPECT_EQ(lignes("SELECT manga_id || '|' || coalesce(genre, '-') || '|' || coalesce(tons, '-') || '|' || "
                   "coalesce(monde, '-') || '|' || parcours_fait || '|' || genre_recit || '|' || format "
                   "FROM manga_profil ORDER BY manga_id"),
            (V{"1|shonen|epique|m|1|seinen|roman", "2|shojo|-|-|0||scenario", "3|-|-|-|0|polar|manga",
               "4|seinen|-|-|1||roman", "5|shojo|-|-|1||manga", "6|seinen|-|-|1||manga"}));
  EXPECT_EQ(entier(*c, "SELECT count(*) FROM sqlite_master WHERE name = 'atelier_reglage'"), 0);
}

// Old answers are folded into the campaign's missions. Ideas 4 (ecarte), 5 (blank) and 10
// (propose) bring nothing, and neither does the answer to monde.pouvoirs. Both heros.faiblesse and
// heros.besoin land in etapes.faiblesse, as questions 0 and 1.
TEST_F(Donnees, Migration24ReponsesEtEtoilesDeLaCampagne) {
  preparer(23, R"sql(
INSERT INTO manga (id, titre) VALUES (1, 'a'), (2, 'b');
INSERT INTO arc (id, manga_id, rang, titre) VALUES (1, 1, 0, 'A'), (2, 2, 0, 'B');
INSERT INTO chapitre (id, arc_id, rang, titre) VALUES (1, 1, 0, 'c1'), (2, 1, 1, 'c2'), (3, 2, 0, 'c3');
INSERT INTO idee (id, manga_id, texte, origine, statut) VALUES
  (1, 1, ' B ', 'auteur', 'carnet'), (2, 1, 'A', 'auteur', 'carnet'), (3, 1, 'Z', 'auteur', 'canon'),
  (4, 1, 'rejetée', 'auteur', 'ecarte'), (5, 1, '   ', 'auteur', 'carnet'), (6, 1, 'pouvoirs', 'auteur', 'carnet'),
  (7, 1, 'besoin', 'auteur', 'reserve'), (8, 2, 'A', 'auteur', 'carnet'), (9, 2, 'B', 'auteur', 'brouillon'),
  (10, 1, 'propre', 'agent', 'propose');
INSERT INTO histoire_reponse (id, manga_id, idee_id, etape, question) VALUES
  (1, 1, 1, 'heros.faiblesse', 1), (2, 1, 2, 'heros.faiblesse', 0), (3, 1, 4, 'heros.faiblesse', 0),
  (4, 1, 5, 'heros.faiblesse', 0), (5, 1, 6, 'monde.pouvoirs', 0), (6, 1, 7, 'heros.besoin', NULL),
  (7, 1, 3, 'heros.desir', NULL), (8, 1, 10, 'heros.desir', 1),
  (9, 2, 8, 'heros.faiblesse', 0), (10, 2, 9, 'heros.faiblesse', 2);
INSERT INTO campagne_reponse (manga_id, mission, question, texte) VALUES
  (1, 'etapes.faiblesse', 0, 'A'), (2, 'etapes.faiblesse', 0, 'A' || char(10) || 'B');
INSERT INTO etoile (manga_id, etape, chapitre_id) VALUES (1, 'heros.besoin', 2), (1, 'heros.faiblesse', 1),
  (1, 'etapes.desir', 2), (1, 'heros.desir', 1), (1, 'autres.allie', 1), (2, 'histoire.bataille', 3);
)sql");
  test::migrer_jusqua(*c, 24);
  // For project 1 the answers are trimmed and ordered by question, not by id, which gives A then
  // B. They are added after the A already written: A/A/B. For project 2 the joined answers equal
  // the text already there, so it is not doubled.
  EXPECT_EQ(lignes("SELECT manga_id || '|' || mission || '|' || question || '|' || replace(texte, char(10), '/') "
                   "FROM campagne_reponse ORDER BY manga_id, mission, question"),
            (V{"1|etapes.desir|0|Z", "1|etapes.faiblesse|0|A/A/B", "1|etapes.faiblesse|1|besoin",
               "2|etapes.faiblesse|0|A/B"}));
  // Old stars stay and their new counterparts are added beside them. In project 1,
  // etapes.faiblesse takes chapter 2 from heros.besoin and not chapter 1 from heros.faiblesse,
  // while etapes.desir keeps the chapter 2 it had. The star autres.allie gains no counterpart.
  EXPECT_EQ(lignes("SELECT manga_id || '|' || etape || '|' || chapitre_id FROM etoile ORDER BY manga_id, etape"),
            (V{"1|autres.allie|1", "1|etapes.desir|2", "1|etapes.faiblesse|2", "1|heros.besoin|2", "1|heros.desir|1",
               "1|heros.faiblesse|1", "2|etapes.combat|3", "2|histoire.bataille|3"}));
  // The old answers are copied, not moved: the ten rows remain.
  EXPECT_EQ(entier(*c, "SELECT count(*) FROM histoire_reponse"), 10);
}

// A place without a link takes the lieu fiche of the same project and name, ignoring case and
// outer spaces, or gets a new one. Places 1 and 2 therefore share one new fiche, whose summary is
// abri and not the zèbre of the first place. The Port of project 2 gets its own.
TEST_F(Donnees, Migration25LieuxLiesAuxFichesDeLore) {
  preparer(24, R"sql(
INSERT INTO manga (id, titre) VALUES (1, 'a'), (2, 'b');
INSERT INTO lore_fiche (id, manga_id, genre, nom) VALUES (5, 1, 'lieu', 'ville'), (7, 1, 'lieu', 'VILLE '),
  (8, 1, 'personnage', 'Cap'), (9, 1, 'lieu', 'Gardé');
INSERT INTO atelier_lieu (id, manga_id, nom, reflet, lore_id) VALUES
  (1, 1, 'Port', 'zèbre', NULL), (2, 1, ' port ', 'abri', NULL), (3, 1, 'Ville', '', NULL), (4, 1, 'Cap', 'x', NULL),
  (5, 2, 'Port', 'ailleurs', NULL), (6, 1, 'Gardé', '', 8);
)sql");
  test::migrer_jusqua(*c, 25);
  // The last column is 1 for a fiche made by the migration, as the fixture's ids stop at 9. Cap
  // gets a new one because the existing Cap is a personnage. Place 6 keeps its link to fiche 8,
  // even though a lieu fiche bears its name.
  EXPECT_EQ(lignes("SELECT l.id || '|' || f.manga_id || '|' || f.genre || '|' || f.nom || '|' || f.resume || '|' || "
                   "(f.id > 9) FROM atelier_lieu l JOIN lore_fiche f ON f.id = l.lore_id ORDER BY l.id"),
            (V{"1|1|lieu|Port|abri|1", "2|1|lieu|Port|abri|1", "3|1|lieu|ville||0", "4|1|lieu|Cap|x|1",
               "5|2|lieu|Port|ailleurs|1", "6|1|personnage|Cap||0"}));
  // Fiches 5 and 7 both match Ville once case and spaces are ignored; the lower id is taken.
  EXPECT_EQ(entier(*c, "SELECT lore_id FROM atelier_lieu WHERE id = 3"), 5);
  // Three new fiches: Port and Cap in project 1, Port in project 2.
  EXPECT_EQ(entier(*c, "SELECT count(*) FROM lore_fiche"), 4 + 3);
}

// The fixture is built in two stages. Branch 1 exists before migration 17, which turns it into a
// rubric, whereas the rows added at version 25 have never been through that step. Migration 26
// must complete the second group without duplicating the first.
TEST_F(Donnees, Migration26ArbreDesPouvoirs) {
  preparer(16, R"sql(
INSERT INTO manga (id, titre) VALUES (1, 'a');
INSERT INTO fiche (id, manga_id, genre, nom) VALUES (1, 1, 'personnage', 'Aki'), (2, 1, 'personnage', 'Ben'),
  (3, 1, 'personnage', 'Chi');
INSERT INTO pouvoir_systeme (id, manga_id, nom) VALUES (1, 1, 'Souffle');
INSERT INTO pouvoir_branche (id, systeme_id, donnees) VALUES (1, 1, '{"nom":"Feu"}');
)sql");
  test::migrer_jusqua(*c, 25);
  c->exec(R"sql(
INSERT INTO pouvoir_systeme (id, manga_id, nom) VALUES (2, 1, 'Ombre');
INSERT INTO pouvoir_branche (id, systeme_id, donnees) VALUES (2, 1, '{"nom":"Eau"}'), (3, 1, '{"nom":" feu "}'),
  (4, 2, '{"nom":"Nuit"}');
INSERT INTO pouvoir_technique (id, systeme_id, donnees) VALUES
  (1, 1, '{"nom":"Flamme","branche_id":1,"effet":"brûle","cout":"","limite":"  "}'),
  (2, 1, '{"nom":"","branche_id":999}'),
  (3, 1, '{"nom":"Vague","branche_id":2,"cout":"souffle"}');
INSERT INTO pouvoir_utilisateur (systeme_id, fiche_id, donnees) VALUES (1, 1, '{"branche_id":1}'),
  (1, 2, '{"branche_id":1}'), (1, 3, '{"branche_id":2}');
INSERT INTO pouvoir_fiche (id, systeme_id, nom, fiche_id) VALUES (1, 1, 'Vent', 2), (2, 1, 'Libre', NULL);
INSERT INTO pouvoir_champ (id, systeme_id, cle, nom, sorte, rang) VALUES (40, 2, 'perso', 'Perso', 'liste', 9);
)sql");
  test::migrer_jusqua(*c, 26);
  // The fiche linked to power 1 becomes its bearer at rank 0. Power 2 has no fiche and yields no
  // row.
  EXPECT_EQ(lignes("SELECT pouvoir_id || ':' || fiche_id || ':' || rang FROM pouvoir_porteur"), V{"1:2:0"});
  // System 2 was created after migration 17 and had no level; its branch Nuit brings it one.
  // System 1 must not receive a second.
  EXPECT_EQ(lignes("SELECT systeme_id || ':' || nom FROM pouvoir_niveau ORDER BY systeme_id"),
            (V{"1:Branche", "2:Branche"}));
  // Late branches rank at 1000 plus their id and techniques at 2000 plus theirs, so Eau is 1002
  // and Flamme 2001. Branch 3, " feu ", matches Feu and adds nothing. Technique 2 has no name and
  // an unknown branch, so it is named after its id and has no parent. Blank values such as cout
  // and limite in Flamme are dropped, and the users of a branch are listed as _porteurs on its
  // technique.
  EXPECT_EQ(lignes("SELECT r.nom || '|' || coalesce(p.nom, '-') || '|' || r.rang || '|' || r.valeurs "
                   "FROM pouvoir_rubrique r LEFT JOIN pouvoir_rubrique p ON p.id = r.parent_id ORDER BY r.id"),
            (V{"Feu|-|1|{}", "Eau|-|1002|{}", "Nuit|-|1004|{}",
               "Flamme|Feu|2001|{\"_origine\":\"technique\",\"effet\":\"brûle\",\"_porteurs\":\"1,2\"}",
               "Technique 2|-|2002|{\"_origine\":\"technique\"}",
               "Vague|Eau|2003|{\"_origine\":\"technique\",\"cout\":\"souffle\",\"_porteurs\":\"3\"}"}));
  // The field table was rebuilt in place: same rows and ids, two more kinds, and options.
  EXPECT_EQ(lignes("SELECT id || ':' || cle || ':' || sorte || ':' || options FROM pouvoir_champ WHERE id = 40"),
            V{"40:perso:liste:"});
  // These are the six starting fields that migration 17 gave to system 1.
  EXPECT_EQ(entier(*c, "SELECT count(*) FROM pouvoir_champ WHERE systeme_id = 1"), 6);
  // exec throws if the rebuilt table refuses the kind choix or lacks the options column, which
  // would fail the test.
  c->exec(
      "INSERT INTO pouvoir_champ (systeme_id, cle, nom, sorte, options) VALUES (1, 'choix', 'Choix', 'choix', 'a,b')");
  // The working tables of the rebuild must be gone, in the main schema and in the temporary one.
  EXPECT_EQ(entier(*c, "SELECT count(*) FROM sqlite_master WHERE name IN ('pouvoir_champ_026', 'branche_nom_026')"), 0);
  EXPECT_EQ(entier(*c, "SELECT count(*) FROM sqlite_temp_master"), 0);
  // Dropping a table drops its indexes with it, so a rebuild has to create this one again.
  EXPECT_EQ(entier(*c, "SELECT count(*) FROM sqlite_master WHERE name = 'pouvoir_champ_par_systeme'"), 1);
  EXPECT_EQ(entier(*c, "SELECT count(*) FROM pragma_table_info('pouvoir_fiche') WHERE name = 'embleme'"), 1);
}

}  // namespace
}  // namespace zarn
