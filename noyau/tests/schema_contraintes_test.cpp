// What the schema itself refuses, and what removing a row takes with it.
#include <gtest/gtest.h>

#include "noyau/tests/base_outils.hpp"

namespace zarn {
namespace {

using test::entier;
using test::RepertoireTemporaire;

// One project with a little of everything; ids are fixed so the cases can name them.
constexpr const char* PROJET = R"sql(
INSERT INTO manga (id, titre) VALUES (1, 'Kaze'), (2, 'Autre');
INSERT INTO fiche (id, manga_id, genre, nom) VALUES (1, 1, 'personnage', 'Aki'), (2, 1, 'personnage', 'Ben'),
  (3, 1, 'personnage', 'Chi');
INSERT INTO seance (id, manga_id) VALUES (1, 1);
INSERT INTO partie (id, manga_id, rang, titre) VALUES (1, 1, 0, 'Partie');
INSERT INTO arc (id, manga_id, rang, titre, partie_id) VALUES (1, 1, 0, 'Arc', 1), (2, 1, 1, 'Arc 2', NULL);
INSERT INTO chapitre (id, arc_id, rang, titre) VALUES (1, 1, 0, 'Un'), (2, 1, 1, 'Deux');
INSERT INTO idee (id, manga_id, texte, origine, statut, seance_id, fiche_id) VALUES
  (1, 1, 'idée', 'auteur', 'carnet', 1, 1), (2, 1, 'idée 2', 'auteur', 'carnet', NULL, NULL),
  (3, 1, 'idée 3', 'auteur', 'carnet', NULL, NULL);
INSERT INTO relation (id, manga_id, de, vers, nature, debut) VALUES (1, 1, 1, 2, 'rivaux', 1), (2, 1, 2, 3, 'amis', 2);
INSERT INTO relation_etat (id, relation_id, chapitre_id, nature) VALUES (1, 1, 1, 'brouillés'), (2, 2, 2, 'x');
INSERT INTO idee_place (idee_id, chapitre_id) VALUES (1, 1);
INSERT INTO idee_place (idee_id, arc_id) VALUES (2, 1);
INSERT INTO etoile (manga_id, etape, chapitre_id) VALUES (1, 'etapes.desir', 1);
INSERT INTO curseur (manga_id, chapitre_id) VALUES (1, 1);
INSERT INTO resume (id, manga_id, arc_id, texte) VALUES (1, 1, 1, 'résumé');
INSERT INTO scene (id, manga_id, chapitre_id, rang, titre) VALUES (1, 1, 1, 0, 'Scène');
INSERT INTO atelier_revelation (id, manga_id, texte, chapitre_id) VALUES (1, 1, 'révélation', 1);
INSERT INTO atelier_symbole (id, manga_id, nom) VALUES (1, 1, 'Clé');
INSERT INTO atelier_apparition (symbole_id, scene_id) VALUES (1, 1);
INSERT INTO atelier_echange (id, manga_id, titre, scene_id) VALUES (1, 1, 'Échange', 1);
INSERT INTO lore_fiche (id, manga_id, genre, nom) VALUES (1, 1, 'lieu', 'Port'), (2, 1, 'lieu', 'Ville');
INSERT INTO lore_lien (id, de, vers, nature) VALUES (1, 1, 2, 'allie');
INSERT INTO lore_evenement (id, manga_id, annee, titre, fiche_id) VALUES (1, 1, 10, 'Guerre', 1);
INSERT INTO lore_image (id, manga_id, genre_image, largeur, hauteur, origine, image) VALUES
  (1, 1, 'image/png', 10, 10, 'import', x'00');
INSERT INTO lore_image (id, manga_id, genre_image, largeur, hauteur, origine, parent_id, image) VALUES
  (2, 1, 'image/png', 10, 10, 'style', 1, x'00'), (3, 1, 'image/png', 10, 10, 'style', 1, x'00');
INSERT INTO carte (id, manga_id, nom, genre_image, image) VALUES (1, 1, 'Carte', 'image/png', x'00');
INSERT INTO epingle (id, carte_id, x, y, fiche_id, libelle) VALUES (1, 1, 0.5, 0.5, 1, 'Port');
INSERT INTO trace (id, carte_id, genre, points) VALUES (1, 1, 'route', '[[0,0],[1,1]]');
INSERT INTO carte_reprise (carte_id, image_id) VALUES (1, 1);
INSERT INTO pouvoir_systeme (id, manga_id, nom) VALUES (1, 1, 'Souffle'), (2, 1, 'Ombre');
INSERT INTO pouvoir_interaction (id, de, vers, nature) VALUES (1, 1, 2, 'contre'), (2, 2, 1, 'amplifie');
INSERT INTO pouvoir_niveau (systeme_id, rang, nom) VALUES (1, 0, 'École');
INSERT INTO pouvoir_rubrique (id, systeme_id, parent_id, nom) VALUES (1, 1, NULL, 'Haut'), (2, 1, 1, 'Bas');
INSERT INTO pouvoir_champ (systeme_id, cle, nom, sorte) VALUES (1, 'effet', 'Effet', 'choix');
INSERT INTO pouvoir_fiche (id, systeme_id, rubrique_id, nom, fiche_id) VALUES (1, 1, 2, 'Vent', 1);
INSERT INTO pouvoir_porteur (pouvoir_id, fiche_id) VALUES (1, 1), (1, 2);
INSERT INTO pouvoir_utilisateur (systeme_id, fiche_id) VALUES (1, 1);
INSERT INTO pouvoir_branche (systeme_id) VALUES (1);
INSERT INTO pouvoir_technique (systeme_id) VALUES (1);
INSERT INTO pouvoir_regle (systeme_id) VALUES (1);
INSERT INTO pouvoir_proposition (manga_id, systeme_id, sorte, texte) VALUES (1, 1, 'branche', 'idée');
INSERT INTO fiche_coeur (fiche_id, manga_id, role) VALUES (1, 1, 'heros');
INSERT INTO discussion (id, manga_id, genre, reponse) VALUES (1, 1, 'aide', 'réponse');
INSERT INTO agent_choix (discussion_id) VALUES (1);
INSERT INTO agent_action (id, manga_id, discussion_id, outil, etat) VALUES (1, 1, 1, 'creer', 'fait');
INSERT INTO agent_action_plus (action_id, genre) VALUES (1, 'info');
INSERT INTO agent_annule (action_id, inverse) VALUES (1, 'SELECT 1');
)sql";

// Each case gets its own directory and its own database, filled afresh, so a row deleted in one
// case is still there for the next. The directory is declared before the connection because
// members are destroyed in reverse order: the connection is released while the directory object
// still exists.
struct Fixture : ::testing::Test {
  RepertoireTemporaire rep;
  std::unique_ptr<Connexion> c;
  void SetUp() override {
    c = test::base_en_version(rep.chemin() / "zarn.sqlite", VERSION_SCHEMA);
    // The seed inserts parents before the rows that name them (manga, then fiche, then relation),
    // so every foreign key already has its target when its row arrives. Keep that order when
    // adding rows.
    c->exec(PROJET);
  }
  // Many queries passed here ask for "x IS NULL" on one row. The value 1 then tells two things at
  // once: the row has survived, and its link has been emptied.
  std::int64_t n(const std::string& sql) { return entier(*c, sql); }
};

using Contraintes = Fixture;
using Suppressions = Fixture;

// Every statement is tried against the same seeded project. Neighbouring cases often differ by a
// single value, so that the refusal can be laid to one rule: an era from 10 to 5 is refused, while
// the same era with no end is accepted.
TEST_F(Contraintes, RefusEtAcceptation) {
  struct Cas {
    const char* sql;
    bool accepte;
  };
  // Several refusals rest on rows already in PROJET: a second open session, a second star for
  // 'etapes.desir', a second 'allie' link from 1 to 2, a second summary of arc 1. Idea 3 is used
  // for the placements because it has none yet, so those are refused for naming two targets or
  // none, not for a placement already taken. Changing the seed can make a case pass or fail for
  // another reason.
  const Cas cas[] = {
      {"INSERT INTO manga (titre) VALUES ('   ')", false},
      {"INSERT INTO idee (manga_id, texte, origine, statut) VALUES (1, 't', 'agent', 'brouillon')", false},
      {"INSERT INTO idee (manga_id, texte, origine, statut) VALUES (1, 't', 'agent', 'propose')", true},
      {"INSERT INTO idee (manga_id, texte, origine, statut, valide_par_auteur) VALUES (1, 't', 'agent', 'canon', 1)",
       true},
      {"INSERT INTO fait (manga_id, classe, texte, origine, statut) VALUES (1, 'monde', 't', 'agent', 'canon')", false},
      {"INSERT INTO seance (manga_id) VALUES (1)", false},
      {"UPDATE seance SET etat = 'fermee'; INSERT INTO seance (manga_id) VALUES (1)", true},
      {"INSERT INTO relation (manga_id, de, vers, nature) VALUES (1, 1, 1, 'soi')", false},
      {"INSERT INTO relation_etat (relation_id, chapitre_id) VALUES (1, 1)", false},
      {"INSERT INTO etoile (manga_id, etape, chapitre_id) VALUES (1, 'etapes.desir', 2)", false},
      {"INSERT INTO idee_place (idee_id, arc_id, chapitre_id) VALUES (3, 1, 1)", false},
      {"INSERT INTO idee_place (idee_id) VALUES (3)", false},
      {"INSERT INTO idee_place (idee_id, partie_id) VALUES (3, 1)", true},
      {"INSERT INTO resume (manga_id, fiche_id, arc_id, texte) VALUES (1, 1, 2, 'x')", false},
      {"INSERT INTO resume (manga_id, texte) VALUES (1, 'x')", false},
      {"INSERT INTO resume (manga_id, arc_id, texte) VALUES (1, 1, 'encore')", false},
      {"INSERT INTO resume (manga_id, fiche_id, texte) VALUES (1, 1, 'fiche')", true},
      {"INSERT INTO lore_lien (de, vers, nature) VALUES (1, 2, 'allie')", false},
      {"INSERT INTO lore_lien (de, vers, nature) VALUES (1, 2, 'rival')", true},
      {"INSERT INTO lore_ere (manga_id, nom, debut, fin) VALUES (1, 'Âge', 10, 5)", false},
      {"INSERT INTO lore_ere (manga_id, nom, debut) VALUES (1, 'Âge', 10)", true},
      {"INSERT INTO lore_monde (manga_id, reponses) VALUES (1, '{pas du json')", false},
      {"INSERT INTO epingle (carte_id, x, y) VALUES (1, 1.2, 0.5)", false},
      {"INSERT INTO trace (carte_id, genre, points) VALUES (1, 'zone', 'pas du json')", false},
      {"INSERT INTO trace (carte_id, genre, points) VALUES (1, 'zone', '[[0.1,0.2]]')", true},
      {"INSERT INTO synchro_journal (uuid, hlc, contenu) VALUES ('u', 'h', '{')", false},
      {"INSERT INTO pouvoir_champ (systeme_id, cle, nom) VALUES (1, 'effet', 'Autre')", false},
      {"INSERT INTO pouvoir_champ (systeme_id, cle, nom, sorte) VALUES (1, 'n', 'N', 'nombre')", true},
      {"INSERT INTO pouvoir_interaction (de, vers, nature) VALUES (1, 2, 'encore')", false},
      {"UPDATE pouvoir_rubrique SET parent_id = id WHERE id = 1", false},
      {"INSERT INTO fiche_coeur (fiche_id, manga_id, role) VALUES (2, 1, 'heros')", false},
      {"INSERT INTO fiche_coeur (fiche_id, manga_id) VALUES (2, 1); INSERT INTO fiche_coeur (fiche_id, manga_id) "
       "VALUES (3, 1)",
       true},
      {"INSERT INTO campagne_reglage (manga_id, but_valeur) VALUES (1, 0)", false},
      {"INSERT INTO campagne_reglage (manga_id, but_valeur) VALUES (1, 100001)", false},
      {"INSERT INTO scene (manga_id, rang, titre, objectif_mots) VALUES (1, 1, 'S', 100000)", true},
      {"INSERT INTO scene (manga_id, rang, titre, charge) VALUES (1, 1, 'S', 2)", false},
      {"INSERT INTO idee (manga_id, texte, origine, statut, place) VALUES (1, 't', 'auteur', 'carnet', 'ailleurs')",
       false},
      {"INSERT INTO manga_profil (manga_id, format) VALUES (1, 'bd')", false},
      {"INSERT INTO synchro_pause (id) VALUES (2)", false},
      {"INSERT INTO fiche (manga_id, genre, nom) VALUES (42, 'personnage', 'Sans projet')", false},
  };
  for (const auto& k : cas) {
    SCOPED_TRACE(k.sql);
    // The savepoint lets each statement really run and then be undone, so the cases do not depend
    // on their order. Without it, the accepted case that closes every session and opens a new one
    // would change what the later cases find.
    c->exec("SAVEPOINT essai");
    // An empty message means the statement was accepted. When a case expected to pass is refused,
    // the message printed with the failure gives the reason, and the trace above names the
    // statement.
    auto message = test::refus(*c, k.sql);
    EXPECT_EQ(message.empty(), k.accepte) << message;
    // ROLLBACK TO undoes the changes but leaves the savepoint open, so RELEASE has to follow, or
    // the savepoints would pile up from one case to the next. The rollback also takes back the
    // first half of a case made of two statements.
    c->exec("ROLLBACK TO essai; RELEASE essai");
  }
}

// Chapter 1 is named by rows with two different fates: those that only attach something to the
// chapter go with it, while those with a life of their own stay and lose the link.
TEST_F(Suppressions, RetirerUnChapitre) {
  c->exec("DELETE FROM chapitre WHERE id = 1");
  // The count is limited to chapter 1 because the second state belongs to chapter 2 and is not
  // concerned by this deletion.
  EXPECT_EQ(n("SELECT count(*) FROM relation_etat WHERE chapitre_id = 1"), 0);
  EXPECT_EQ(n("SELECT count(*) FROM idee_place WHERE idee_id = 1"), 0);
  EXPECT_EQ(n("SELECT count(*) FROM etoile"), 0);
  EXPECT_EQ(n("SELECT count(*) FROM curseur"), 0);
  // Relation 1 starts at chapter 1 and loses its start. Relation 2 starts at chapter 2 and must
  // keep the value 2, which shows that only the matching links are emptied.
  EXPECT_EQ(n("SELECT debut IS NULL FROM relation WHERE id = 1"), 1);
  EXPECT_EQ(n("SELECT debut FROM relation WHERE id = 2"), 2);
  EXPECT_EQ(n("SELECT chapitre_id IS NULL FROM scene WHERE id = 1"), 1);
  EXPECT_EQ(n("SELECT chapitre_id IS NULL FROM atelier_revelation WHERE id = 1"), 1);
  // Only the placement of idea 1 has gone with the chapter; the idea itself remains.
  EXPECT_EQ(n("SELECT count(*) FROM idee WHERE id = 1"), 1);
}

TEST_F(Suppressions, RetirerUnePartieGardeSesArcs) {
  c->exec("DELETE FROM partie WHERE id = 1");
  // Arc 2 had no part from the start and arc 1 has just lost its own, hence 2. The count would be
  // 1 if arc 1 had been deleted with the part, or had kept its link.
  EXPECT_EQ(n("SELECT count(*) FROM arc WHERE partie_id IS NULL"), 2);
}

TEST_F(Suppressions, RetirerUneFicheOuUneSeance) {
  c->exec("DELETE FROM fiche WHERE id = 1");
  // Relation 1 joins sheets 1 and 2, so losing one end removes it; relation 2 joins 2 and 3 and is
  // untouched.
  EXPECT_EQ(n("SELECT count(*) FROM relation WHERE id = 1"), 0);
  EXPECT_EQ(n("SELECT count(*) FROM relation WHERE id = 2"), 1);
  EXPECT_EQ(n("SELECT fiche_id IS NULL FROM idee WHERE id = 1"), 1);
  // Power 1 had sheets 1 and 2 as bearers, so exactly one row is left.
  EXPECT_EQ(n("SELECT count(*) FROM pouvoir_porteur"), 1);
  EXPECT_EQ(n("SELECT count(*) FROM pouvoir_utilisateur"), 0);
  EXPECT_EQ(n("SELECT fiche_id IS NULL FROM pouvoir_fiche WHERE id = 1"), 1);
  // Both fiche and lore_fiche hold a row 1. It is the deletion from fiche that empties the link of
  // this pin.
  EXPECT_EQ(n("SELECT fiche_id IS NULL FROM epingle WHERE id = 1"), 1);
  EXPECT_EQ(n("SELECT count(*) FROM fiche_coeur"), 0);
  // Idea 1 outlived the removal of its sheet, so it can still be used to check the loss of its
  // session.
  c->exec("DELETE FROM seance WHERE id = 1");
  EXPECT_EQ(n("SELECT seance_id IS NULL FROM idee WHERE id = 1"), 1);
}

TEST_F(Suppressions, LoreEtImages) {
  // Images 2 and 3 both have image 1 as parent. Removing a child leaves the parent and the other
  // child, hence 2.
  c->exec("DELETE FROM lore_image WHERE id = 3");
  EXPECT_EQ(n("SELECT count(*) FROM lore_image"), 2);
  c->exec("DELETE FROM lore_fiche WHERE id = 1");
  EXPECT_EQ(n("SELECT count(*) FROM lore_lien"), 0);
  EXPECT_EQ(n("SELECT fiche_id IS NULL FROM lore_evenement WHERE id = 1"), 1);
  // The map is removed while image 1 still exists, so the empty carte_reprise below is due to the
  // map alone, and the image it was linked to must remain.
  c->exec("DELETE FROM carte WHERE id = 1");
  EXPECT_EQ(n("SELECT count(*) FROM epingle"), 0);
  EXPECT_EQ(n("SELECT count(*) FROM trace"), 0);
  EXPECT_EQ(n("SELECT count(*) FROM carte_reprise"), 0);
  EXPECT_EQ(n("SELECT count(*) FROM lore_image WHERE id = 1"), 1);
  // Image 2 is still a child of image 1 and goes with it, which brings the count from 2 to 0.
  c->exec("DELETE FROM lore_image WHERE id = 1");
  EXPECT_EQ(n("SELECT count(*) FROM lore_image"), 0);
}

TEST_F(Suppressions, SystemesDePouvoir) {
  // The removal travels two steps: heading 2 is a child of heading 1 and goes with it, then the
  // power filed under heading 2 stays with an empty heading.
  c->exec("DELETE FROM pouvoir_rubrique WHERE id = 1");
  EXPECT_EQ(n("SELECT count(*) FROM pouvoir_rubrique"), 0);
  EXPECT_EQ(n("SELECT rubrique_id IS NULL FROM pouvoir_fiche WHERE id = 1"), 1);
  c->exec("DELETE FROM pouvoir_systeme WHERE id = 1");
  // PROJET puts at least one row in each of these tables, so a 0 really comes from the deletion.
  // Two of them reach further than a direct link: a bearer is tied to the system only through its
  // power, and the interactions run both ways, 1 to 2 and 2 to 1, so either end must be enough to
  // remove them.
  for (const char* t :
       {"pouvoir_niveau", "pouvoir_champ", "pouvoir_fiche", "pouvoir_porteur", "pouvoir_branche", "pouvoir_technique",
        "pouvoir_regle", "pouvoir_utilisateur", "pouvoir_proposition", "pouvoir_interaction"}) {
    SCOPED_TRACE(t);
    EXPECT_EQ(n(std::string("SELECT count(*) FROM ") + t), 0);
  }
}

TEST_F(Suppressions, ScenesEtAgent) {
  c->exec("DELETE FROM scene WHERE id = 1");
  EXPECT_EQ(n("SELECT count(*) FROM atelier_apparition"), 0);
  EXPECT_EQ(n("SELECT scene_id IS NULL FROM atelier_echange WHERE id = 1"), 1);
  // The choice goes with its discussion, but the action stays without one. That is what lets the
  // next deletion check the rows hanging from the action itself.
  c->exec("DELETE FROM discussion WHERE id = 1");
  EXPECT_EQ(n("SELECT count(*) FROM agent_choix"), 0);
  EXPECT_EQ(n("SELECT discussion_id IS NULL FROM agent_action WHERE id = 1"), 1);
  c->exec("DELETE FROM agent_action WHERE id = 1");
  EXPECT_EQ(n("SELECT count(*) FROM agent_action_plus"), 0);
  EXPECT_EQ(n("SELECT count(*) FROM agent_annule"), 0);
}

TEST_F(Suppressions, RetirerUnProjetVideToutesSesTables) {
  c->exec("DELETE FROM manga WHERE id = 1");
  // The table names are read from the database, so a new table is checked without touching this
  // list. It passes with 0 even if PROJET puts nothing in it, so give it a seed row for the check
  // to mean something. A table holding rows tied to no project would fail here, unless its name
  // matches one of the excluded patterns.
  for (const auto& t : test::colonne(*c,
                                     "SELECT name FROM pragma_table_list WHERE schema = 'main' AND type = 'table' "
                                     "AND name NOT LIKE 'sqlite_%' AND name NOT LIKE 'synchro_%' "
                                     "AND name NOT LIKE 'cherche%'")) {
    SCOPED_TRACE(t);
    // PROJET creates two projects and only the first is deleted, so manga keeps one row.
    auto attendu = t == "manga" ? 1 : 0;
    EXPECT_EQ(n("SELECT count(*) FROM \"" + t + "\""), attendu);
  }
  // The search entries are left out of the loop and asked for here by project, as project 2 still
  // exists and may have its own.
  EXPECT_EQ(n("SELECT count(*) FROM cherche WHERE manga_id = 1"), 0);
}

}  // namespace
}  // namespace zarn
