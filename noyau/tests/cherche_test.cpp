// The full-text index follows every source table through its triggers.
#include <gtest/gtest.h>

#include "noyau/tests/base_outils.hpp"

namespace zarn {
namespace {

using test::colonne;
using test::entier;
using test::RepertoireTemporaire;

// The directory is declared before the connection, so destruction in reverse order closes the
// database before its directory goes away.
struct Cherche : ::testing::Test {
  RepertoireTemporaire rep;
  std::unique_ptr<Connexion> c;
  void SetUp() override { c = test::base_en_version(rep.chemin() / "zarn.sqlite", VERSION_SCHEMA); }
  // "titre|texte|manga_id" of one entry, or "-" when it is absent.
  std::string entree(std::int64_t rowid) {
    // No row at all gives "-", whereas an entry with empty columns still gives its separators,
    // such as "Aki||1" for a sheet without text.
    auto v = colonne(
        *c, "SELECT titre || '|' || texte || '|' || manga_id FROM cherche WHERE rowid = " + std::to_string(rowid));
    return v.empty() ? "-" : v.front();
  }
};

// One row for each of the eleven indexed tables, plus a second fiche because a relation needs two
// ends. Parents come before the rows that refer to them. The map belongs to project 2, so its pin
// shows that a project id can come from the parent row; manga and carte have no entry of their
// own.
constexpr const char* SOURCES = R"sql(
INSERT INTO manga (id, titre) VALUES (1, 'Kaze'), (2, 'Autre');
INSERT INTO idee (id, manga_id, texte, origine, statut) VALUES (1, 1, 'Un dragon', 'auteur', 'carnet');
INSERT INTO fiche (id, manga_id, genre, nom) VALUES (1, 1, 'personnage', 'Aki'), (2, 1, 'personnage', 'Ben');
INSERT INTO relation (id, manga_id, de, vers, nature, detail) VALUES (1, 1, 1, 2, 'rivaux', 'depuis toujours');
INSERT INTO arc (id, manga_id, rang, titre, resume) VALUES (1, 1, 0, 'Arc du vent', 'le début');
INSERT INTO chapitre (id, arc_id, rang, titre, resume) VALUES (1, 1, 0, 'Chapitre un', 'la rencontre');
INSERT INTO relation_etat (id, relation_id, chapitre_id, nature, detail) VALUES (1, 1, 1, 'alliés', 'contre le roi');
INSERT INTO resume (id, manga_id, fiche_id, texte) VALUES (1, 1, 1, 'Aki en bref');
INSERT INTO carte (id, manga_id, nom, genre_image, image) VALUES (1, 2, 'Carte', 'image/png', x'00');
INSERT INTO epingle (id, carte_id, x, y, libelle) VALUES (1, 1, 0.1, 0.2, 'Port Sud');
INSERT INTO partie (id, manga_id, rang, titre, resume) VALUES (1, 1, 0, 'Première partie', 'exil');
INSERT INTO discussion (id, manga_id, genre, ecran, demande, reponse) VALUES (1, 1, 'aide', 'Accueil', 'Aide-moi', 'Volontiers');
INSERT INTO fait (id, manga_id, classe, texte, origine, statut, source) VALUES (1, 1, 'monde', 'Le ciel est vert', 'auteur', 'canon', 'Chapitre un');
)sql";

// An entry's rowid is 16 * id + a kind from 1 to 11. As the kinds stay below 16, equal ids in
// different tables never meet: fiche 1 is 18, relation 1 is 19 and fiche 2 is 34.
TEST_F(Cherche, OnzeGenresSansCollision) {
  c->exec(SOURCES);
  struct Cas {
    std::int64_t rowid;
    const char* attendu;
  };
  // Titles and texts may be composed: a relation takes its title from the names at both ends and
  // its text from nature and detail joined by a space. A fact is titled by its source, a
  // discussion by its screen.
  const Cas cas[] = {
      {16 + 1, "|Un dragon|1"},
      {16 + 2, "Aki||1"},
      {32 + 2, "Ben||1"},
      {16 + 3, "Aki → Ben|rivaux depuis toujours|1"},
      {16 + 4, "|alliés contre le roi|1"},
      {16 + 5, "|Aki en bref|1"},
      {16 + 6, "Port Sud||2"},
      {16 + 7, "Première partie|exil|1"},
      {16 + 8, "Arc du vent|le début|1"},
      {16 + 9, "Chapitre un|la rencontre|1"},
      {16 + 10, "Accueil|Aide-moi Volontiers|1"},
      {16 + 11, "Chapitre un|Le ciel est vert|1"},
  };
  for (const auto& k : cas) {
    SCOPED_TRACE(k.rowid);
    EXPECT_EQ(entree(k.rowid), k.attendu);
  }
  // Eleven kinds plus the second fiche make 12, so a stray entry for a manga or carte row would
  // show here.
  EXPECT_EQ(entier(*c, "SELECT count(*) FROM cherche"), 12);
  // Accents and case are ignored by the tokenizer.
  EXPECT_EQ(entier(*c, "SELECT rowid FROM cherche WHERE cherche MATCH 'PREMIERE'"), 16 + 7);
  // The match is in the text column this time, and the full-text condition combines with a plain
  // filter on the project.
  EXPECT_EQ(entier(*c, "SELECT count(*) FROM cherche WHERE cherche MATCH 'allies' AND manga_id = 1"), 1);
}

// An idea enters or leaves the index as its status changes: 'propose' and 'ecarte' keep it out,
// 'brouillon' lets it in.
TEST_F(Cherche, IdeesSelonLeurStatut) {
  c->exec(
      "INSERT INTO manga (id, titre) VALUES (1, 'Kaze');"
      "INSERT INTO idee (id, manga_id, texte, origine, statut) VALUES (5, 1, 'proposée', 'agent', 'propose')");
  // 16 * 5 + 1 = 81, the entry of idea 5.
  const std::int64_t r = 16 * 5 + 1;
  EXPECT_EQ(entree(r), "-");
  c->exec("UPDATE idee SET statut = 'brouillon', valide_par_auteur = 1 WHERE id = 5");
  EXPECT_EQ(entree(r), "|proposée|1");
  // With the status unchanged, a new text must replace the old entry under the same rowid.
  c->exec("UPDATE idee SET texte = 'retouchée' WHERE id = 5");
  EXPECT_EQ(entree(r), "|retouchée|1");
  c->exec("UPDATE idee SET statut = 'ecarte' WHERE id = 5");
  EXPECT_EQ(entree(r), "-");
  // The status moves away from 'ecarte' first, because that entry is already gone and a delete
  // from there would show nothing.
  c->exec("UPDATE idee SET statut = 'reserve' WHERE id = 5");
  c->exec("DELETE FROM idee WHERE id = 5");
  EXPECT_EQ(entree(r), "-");
}

// Unlike ideas, a fact has a single indexed status, 'canon'; leaving it removes the entry.
TEST_F(Cherche, FaitsSeulementCanon) {
  c->exec(
      "INSERT INTO manga (id, titre) VALUES (1, 'Kaze');"
      "INSERT INTO fait (id, manga_id, classe, texte, origine, statut, source) "
      "VALUES (2, 1, 'regles', 'Pas de magie', 'agent', 'propose', 'Bible')");
  // 16 * 2 + 11 = 43, the entry of fact 2.
  const std::int64_t r = 16 * 2 + 11;
  EXPECT_EQ(entree(r), "-");
  c->exec("UPDATE fait SET statut = 'canon', valide_par_auteur = 1 WHERE id = 2");
  EXPECT_EQ(entree(r), "Bible|Pas de magie|1");
  // The source is the entry's title, so changing it alone must refresh the index too.
  c->exec("UPDATE fait SET source = 'Chapitre 3' WHERE id = 2");
  EXPECT_EQ(entree(r), "Chapitre 3|Pas de magie|1");
  c->exec("UPDATE fait SET statut = 'ecarte' WHERE id = 2");
  EXPECT_EQ(entree(r), "-");
}

// A relation's title is a copy of the two names taken when the relation is written. Renaming a
// sheet updates that sheet's own entry and leaves the relation's title as it was.
TEST_F(Cherche, TitreDUnLienFigeALEcriture) {
  c->exec(SOURCES);
  c->exec("UPDATE fiche SET nom = 'Akira' WHERE id = 1");
  EXPECT_EQ(entree(16 + 2), "Akira||1");
  EXPECT_EQ(entree(16 + 3), "Aki → Ben|rivaux depuis toujours|1");
  // Any write that reindexes the relation reads the names again, so this change of detail also
  // brings in "Akira".
  c->exec("UPDATE relation SET detail = 'désormais' WHERE id = 1");
  EXPECT_EQ(entree(16 + 3), "Akira → Ben|rivaux désormais|1");
  // A chapter moved to another project's arc follows it.
  c->exec(
      "INSERT INTO arc (id, manga_id, rang, titre) VALUES (2, 2, 0, 'Ailleurs');"
      "UPDATE chapitre SET arc_id = 2 WHERE id = 1");
  // The chapter's project comes through its arc, so the entry goes from project 1 to 2 while title
  // and text stay.
  EXPECT_EQ(entree(16 + 9), "Chapitre un|la rencontre|2");
}

// A discussion is indexed as first inserted: later updates leave its entry alone, and deletion
// removes it.
TEST_F(Cherche, DiscussionJamaisRecrite) {
  c->exec(SOURCES);
  c->exec("UPDATE discussion SET question = 'Et ensuite ?', reponse = 'Autre chose' WHERE id = 1");
  EXPECT_EQ(entree(16 + 10), "Accueil|Aide-moi Volontiers|1");
  c->exec("DELETE FROM discussion WHERE id = 1");
  EXPECT_EQ(entree(16 + 10), "-");
}

TEST_F(Cherche, SuppressionsEnCascade) {
  c->exec(SOURCES);
  // Sheet 1 is one end of relation 1 and the subject of summary 1. Both go with it, and the
  // relation's state at chapter 1 goes with the relation, so four entries disappear.
  c->exec("DELETE FROM fiche WHERE id = 1");
  EXPECT_EQ(entree(16 + 2), "-");
  EXPECT_EQ(entree(16 + 3), "-");
  EXPECT_EQ(entree(16 + 4), "-");
  EXPECT_EQ(entree(16 + 5), "-");
  // The map is under project 2, so deleting project 1 below would not reach its pin; without this
  // step the final count would be 1.
  c->exec("DELETE FROM carte WHERE id = 1");
  EXPECT_EQ(entree(16 + 6), "-");
  c->exec("DELETE FROM manga WHERE id = 1");
  EXPECT_EQ(entier(*c, "SELECT count(*) FROM cherche"), 0);
}

// Rows written at version 10 exist before the index does, so their entries must come from the
// migration's own fill and not from insert triggers.
TEST(ChercheRemplissage, LaMigration11IndexeLesLignesExistantes) {
  RepertoireTemporaire rep;
  auto c = test::base_en_version(rep.chemin() / "zarn.sqlite", 10);
  // Ideas 2 and 3 have statuses that stay out of the index, so rowids 33 and 49 must be missing
  // from the result.
  c->exec(R"sql(
INSERT INTO manga (id, titre) VALUES (1, 'Kaze');
INSERT INTO idee (id, manga_id, texte, origine, statut) VALUES (1, 1, 'gardée', 'auteur', 'carnet'),
  (2, 1, 'proposée', 'agent', 'propose'), (3, 1, 'écartée', 'auteur', 'ecarte');
INSERT INTO fiche (id, manga_id, genre, nom) VALUES (1, 1, 'personnage', 'Aki'), (2, 1, 'univers', 'Ville');
INSERT INTO relation (id, manga_id, de, vers, nature) VALUES (1, 1, 1, 2, 'vit à');
INSERT INTO arc (id, manga_id, rang, titre) VALUES (1, 1, 0, 'Arc');
INSERT INTO chapitre (id, arc_id, rang, titre) VALUES (1, 1, 0, 'Chap');
INSERT INTO relation_etat (id, relation_id, chapitre_id, nature) VALUES (1, 1, 1, 'quitte');
INSERT INTO resume (id, manga_id, arc_id, texte) VALUES (1, 1, 1, 'Bref');
INSERT INTO carte (id, manga_id, nom, genre_image, image) VALUES (1, 1, 'C', 'image/png', x'00');
INSERT INTO epingle (id, carte_id, x, y, libelle) VALUES (1, 1, 0, 0, 'Pic');
INSERT INTO partie (id, manga_id, rang, titre) VALUES (1, 1, 0, 'Partie');
)sql");
  test::migrer_jusqua(*c, 11);
  auto lignes = colonne(*c, "SELECT rowid || ':' || titre || '|' || texte FROM cherche ORDER BY rowid");
  // The fill must give the same rowids and composed texts as the triggers. A link without detail
  // keeps the joining space, hence "vit à " and "quitte ".
  EXPECT_EQ(lignes,
            (std::vector<std::string>{"17:|gardée", "18:Aki|", "19:Aki → Ville|vit à ", "20:|quitte ", "21:|Bref",
                                      "22:Pic|", "23:Partie|", "24:Arc|", "25:Chap|", "34:Ville|"}));
}

}  // namespace
}  // namespace zarn
