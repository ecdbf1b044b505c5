// Levels, rubriques, fields and templates of the free-form tree, applied as edits.
#include <string>

#include <gtest/gtest.h>

#include "serveur/pouvoir/verifications.hpp"
#include "serveur/pouvoir_libre/champs.hpp"
#include "serveur/pouvoir_libre/rubriques.hpp"
#include "serveur/pouvoir_libre/tests/arbre_outils.hpp"

namespace zarn::test {
namespace {

using namespace op_libre;

// Only the symbol is set; the other Embleme fields keep their defaults, which the stored JSON then
// spells out, such as a "rond" cadre.
Embleme avec_symbole(std::string symbole) {
  Embleme e;
  e.symbole = std::move(symbole);
  return e;
}

// ASSERT_FALSE leaves only this helper when the edit went through, so error() is never read on a
// success; the calling test goes on with its next line.
void attendre(const Resultat<void>& r, const Erreur& e) {
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), e);
}

// The checks run directly on the connection, the manga given before the system or row: manga 1
// reaches system 2 but not system 3, and manga 77 does not reach system 1.
TEST(VerificationsArbre, ProprieteNomsCompteEtRang) {
  Arbre b;
  b.sous_verrou([&](Connexion& c) {
    EXPECT_TRUE(verifier_systeme(c, 1, 2).has_value());
    EXPECT_EQ(verifier_systeme(c, 1, 3).error(), Erreur::introuvable());
    EXPECT_EQ(verifier_systeme(c, 77, 1).error(), Erreur::introuvable());
    EXPECT_EQ(systeme_de(c, 1, TableArbre::Fiche, 141).value(), 1);
    EXPECT_EQ(systeme_de(c, 2, TableArbre::Fiche, 141).error(), Erreur::introuvable());
    // 121 is a rubrique, so looking it up among the fields finds nothing: an id counts only
    // together with its table.
    EXPECT_EQ(systeme_de(c, 1, TableArbre::Champ, 121).error(), Erreur::introuvable());
    EXPECT_TRUE(verifier_fiche_du_manga(c, 1, 34).has_value());
    EXPECT_EQ(verifier_fiche_du_manga(c, 1, 35).error(), Erreur::introuvable());
    EXPECT_EQ(nom_requis_pouvoir(" \t\n", "ta rubrique").error(), Erreur::refuse("Donne un nom à ta rubrique."));
    EXPECT_EQ(nom_requis_pouvoir(std::string(130, 'n'), "x").value(), std::string(120, 'n'));
    EXPECT_EQ(rang_suivant(c, TableArbre::Rubrique, 2).value(), 0);
    // With gaps in the ranks, the next one is the highest plus one, 7 + 1 = 8, and not the row
    // count, 3.
    c.exec("INSERT INTO pouvoir_rubrique (systeme_id, nom, rang) VALUES (2, 'a', 0), (2, 'b', 4), (2, 'c', 7)");
    EXPECT_EQ(rang_suivant(c, TableArbre::Rubrique, 2).value(), 8);
    EXPECT_EQ(compter_par_systeme(c, TableArbre::Rubrique, 2).value(), 3);
  });
}

TEST(Niveaux, HuitAuPlusEtBlancsRetires) {
  Arbre b;
  // Ten entries, one blank: nine names are left and the ninth, "neuf", is dropped. Blanks take no
  // rank, so "deux" gets rank 1. The query glues each rank to its name: "23" is rank 2, name "3".
  ASSERT_TRUE(b.appliquer(Niveaux{1, {"un", " ", "deux", "3", "4", "5", "6", "7", " huit ", "neuf"}}).has_value());
  EXPECT_EQ(b.liste("SELECT rang || nom AS x FROM pouvoir_niveau WHERE systeme_id = 1 ORDER BY rang"),
            "0un,1deux,23,34,45,56,67,7huit");
  ASSERT_TRUE(b.appliquer(Niveaux{1, {" ", "\t"}}).has_value());
  EXPECT_EQ(b.entier("SELECT count(*) FROM pouvoir_niveau WHERE systeme_id = 1"), 0);
  attendre(b.appliquer(Niveaux{3, {"x"}}), Erreur::introuvable());
  attendre(b.appliquer(Niveaux{1, {"x"}}, 77), Erreur::introuvable());
}

TEST(Rubriques, CreationChangementEtLimites) {
  Arbre b;
  // Under a parent, the new rubrique takes the system's next rang, so it shows last.
  ASSERT_TRUE(b.appliquer(CreerRubrique{1, 121, std::string(130, 'r'), "  règle  "}).has_value());
  EXPECT_EQ(b.ligne("SELECT parent_id, length(nom), regle, rang FROM pouvoir_rubrique ORDER BY id DESC LIMIT 1"),
            "121|120|règle|1");
  attendre(b.appliquer(CreerRubrique{1, std::nullopt, "  ", ""}), Erreur::refuse("Donne un nom à ta rubrique."));
  // 3 is only a marker, replaced with 121, a rubrique of system 1 asked for from system 2; 999 is
  // passed as it is. Both get the same refusal.
  for (std::int64_t parent : {3, 999})
    attendre(b.appliquer(CreerRubrique{2, parent == 3 ? 121 : parent, "x", ""}),
             Erreur::refuse("Cette rubrique n'est pas dans ce système."));
  // System 1 has 121, 122 and the rubrique created above: 3 + 196 = 199. One more creation reaches
  // 200 and passes, the next is refused.
  b.sql(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 196)"
      " INSERT INTO pouvoir_rubrique (systeme_id, nom) SELECT 1, 'r' || i FROM n");
  ASSERT_TRUE(b.appliquer(CreerRubrique{1, std::nullopt, "deux-centième", ""}).has_value());
  attendre(b.appliquer(CreerRubrique{1, std::nullopt, "de trop", ""}),
           Erreur::refuse("200 rubriques au plus : regroupe-les."));

  // changer_rubrique with only its id changes nothing.
  const auto avant = b.tout();
  ASSERT_TRUE(b.appliquer(ChangerRubrique{121}).has_value());
  EXPECT_EQ(b.tout(), avant);
  // A field left out stays as it is, while an empty text is a value: the "" here clears the rule.
  ASSERT_TRUE(b.appliquer(ChangerRubrique{121, " Feu ", "", avec_symbole("flamme")}).has_value());
  EXPECT_EQ(b.ligne("SELECT nom, regle, embleme FROM pouvoir_rubrique WHERE id = 121"),
            R"(Feu||{"symbole":"flamme","couleur":"","cadre":"rond","contour":"plein","image":""})");
  // A blank name refuses the whole edit: the emblem given with it is not stored either.
  const auto apres = b.tout();
  attendre(b.appliquer(ChangerRubrique{121, " ", "nouvelle", avec_symbole("autre")}),
           Erreur::refuse("Donne un nom à ta rubrique."));
  EXPECT_EQ(b.tout(), apres);
  attendre(b.appliquer(ChangerRubrique{121, "x"}, 2), Erreur::introuvable());
}

TEST(Rubriques, DeplacementsEtCycles) {
  Arbre b;
  // rubriques() gives id:parent:rank, with "-" at the top level; 126 is in system 2 and does not
  // show.
  b.sql(
      "INSERT INTO pouvoir_rubrique (id, systeme_id, parent_id, nom, rang) VALUES"
      " (123, 1, NULL, 'B', 5), (124, 1, NULL, 'C', 9), (125, 1, 122, 'Petit', 0), (126, 2, NULL, 'Autre', 0)");
  // To the top, first: the top siblings are renumbered, the old ones keep theirs.
  ASSERT_TRUE(b.appliquer(DeplacerRubrique{125, std::nullopt, 0}).has_value());
  EXPECT_EQ(b.rubriques(), "125:-:0,121:-:1,123:-:2,124:-:3,122:121:0");
  // A place beyond the end means last.
  ASSERT_TRUE(b.appliquer(DeplacerRubrique{121, std::nullopt, 99}).has_value());
  EXPECT_EQ(b.rubriques(), "125:-:0,123:-:1,124:-:2,121:-:3,122:121:0");
  // Without a place the rubrique goes last, here behind 122. Only the siblings it joins are
  // renumbered: those it leaves keep the gap, 0, 2, 3.
  ASSERT_TRUE(b.appliquer(DeplacerRubrique{123, 121, std::nullopt}).has_value());
  EXPECT_EQ(b.rubriques(), "125:-:0,124:-:2,121:-:3,122:121:0,123:121:1");
  // The parent stays the same, so the siblings 125 joins are also those it leaves: it goes last
  // and the gap left by 123 closes, giving 0, 1, 2.
  ASSERT_TRUE(b.appliquer(DeplacerRubrique{125, std::nullopt, std::nullopt}).has_value());
  EXPECT_EQ(b.rubriques(), "124:-:0,121:-:1,125:-:2,122:121:0,123:121:1");

  const auto avant = b.tout();
  const Erreur boucle = Erreur::refuse("Une rubrique ne peut pas aller dans elle-même.");
  attendre(b.appliquer(DeplacerRubrique{121, 121}), boucle);
  attendre(b.appliquer(DeplacerRubrique{121, 122}), boucle);
  attendre(b.appliquer(DeplacerRubrique{121, 126}), Erreur::refuse("Cette rubrique n'est pas dans ce système."));
  attendre(b.appliquer(DeplacerRubrique{121, 999}), Erreur::refuse("Cette rubrique n'est pas dans ce système."));
  // The second argument is the manga: 126 is in system 2 of manga 1, so manga 2 does not find it.
  attendre(b.appliquer(DeplacerRubrique{126, std::nullopt}, 2), Erreur::introuvable());
  EXPECT_EQ(b.tout(), avant);
}

TEST(Rubriques, CycleAToutesProfondeurs) {
  // A chain of 50 rubriques under 121: moving 121 under any of them would close a loop.
  for (int profondeur : {1, 32, 33, 34, 50}) {
    // Each depth needs a new tree, as the chain reuses the same ids. Rubrique 1000 + i hangs under
    // 999 + i, and 1001 under 121, so from 1033 the walk climbs 33 parents to meet 121; one that
    // gave up earlier would accept the move.
    Arbre b;
    b.sql(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50)"
        " INSERT INTO pouvoir_rubrique (id, systeme_id, parent_id, nom) SELECT 1000 + i, 1,"
        " CASE i WHEN 1 THEN 121 ELSE 999 + i END, 'n' || i FROM n");
    attendre(b.appliquer(DeplacerRubrique{121, 1000 + profondeur}),
             Erreur::refuse("Une rubrique ne peut pas aller dans elle-même."));
  }
  // A loop left in older data does not hang the walk.
  Arbre b;
  // 200 goes in without a parent, as 201 does not exist yet, and is then pointed at it to close
  // the loop.
  b.sql(
      "INSERT INTO pouvoir_rubrique (id, systeme_id, parent_id, nom) VALUES (200, 1, NULL, 'a'), (201, 1, 200, 'b');"
      "UPDATE pouvoir_rubrique SET parent_id = 201 WHERE id = 200");
  // 121 is not among the ancestors of 200, so the move is allowed although that chain never
  // reaches a top.
  EXPECT_TRUE(b.appliquer(DeplacerRubrique{121, 200}).has_value());
}

TEST(Rubriques, RetraitRemonteLeContenu) {
  Arbre b;
  b.sql("INSERT INTO pouvoir_rubrique (id, systeme_id, parent_id, nom, rang) VALUES (123, 1, 122, 'Sous', 3)");
  // What a removed rubrique held passes to its parent: 123 goes from 122 to 121, then to the top
  // once 121 is removed too.
  ASSERT_TRUE(b.appliquer(RetirerRubrique{122}).has_value());
  EXPECT_EQ(b.liste("SELECT id || ':' || parent_id AS x FROM pouvoir_rubrique WHERE id = 123"), "123:121");
  EXPECT_EQ(b.ligne("SELECT rubrique_id FROM pouvoir_fiche WHERE id = 141"), "121");
  ASSERT_TRUE(b.appliquer(RetirerRubrique{121}).has_value());
  EXPECT_EQ(b.ligne("SELECT coalesce(parent_id, '-') FROM pouvoir_rubrique WHERE id = 123"), "-");
  // Removing a top rubrique leaves the fiche in none rather than deleting it; ligne() writes that
  // NULL as <NULL>.
  EXPECT_EQ(b.ligne("SELECT rubrique_id FROM pouvoir_fiche WHERE id = 141"), "<NULL>");
  attendre(b.appliquer(RetirerRubrique{123}, 2), Erreur::introuvable());
}

TEST(Champs, ClesUniquesLimitesOptionsEtOrdre) {
  Arbre b;
  b.sql("INSERT INTO pouvoir_champ (systeme_id, cle, nom, rang) VALUES (1, 'puissance', 'Puissance', 2)");
  for (const char* nom : {"Puissance", " puissance ", "!!!", "???", "Élan d'âme"})
    ASSERT_TRUE(b.appliquer(AjouterChamp{1, nom, GenreChamp::Jauge, {}}).has_value()) << nom;
  // Keys are made from the names, without accents and with "_" between words. A taken key gets _2,
  // then _3, and a name made only of signs falls back to "champ". Rows up to id 132 are filtered
  // out.
  EXPECT_EQ(b.liste("SELECT cle || '/' || rang AS x FROM pouvoir_champ WHERE systeme_id = 1 AND id > 132 ORDER BY id"),
            "puissance/2,puissance_2/3,puissance_3/4,champ/5,champ_2/6,elan_d_ame/7");

  std::vector<std::string> options;
  for (int i = 0; i < 45; ++i)
    options.push_back(i == 3 || i == 9 ? "  " : " o" + std::to_string(i) + std::string(130, 'x'));
  ASSERT_TRUE(b.appliquer(AjouterChamp{1, "Rang", GenreChamp::Choix, options}).has_value());
  const auto stockees = b.ligne("SELECT options FROM pouvoir_champ WHERE systeme_id = 1 AND cle = 'rang_2'");
  // Of 45 options, numbers 3 and 9 are blank; 43 are left and 40 are kept, joined by 39 line ends.
  // The last kept is number 41, as 0 to 41 makes 42 less the 2 blanks.
  EXPECT_EQ(std::count(stockees.begin(), stockees.end(), '\n'), 39);
  // Trimming comes before the cut: the leading space does not count in the 120 characters, "o0"
  // plus 118 x.
  EXPECT_EQ(stockees.substr(0, stockees.find('\n')), "o0" + std::string(118, 'x'));
  EXPECT_EQ(stockees.substr(stockees.rfind('\n') + 1), "o41" + std::string(117, 'x'));

  // Renaming and changing the kind keep the key; options stored before a refused name are undone.
  const auto id = b.entier("SELECT id FROM pouvoir_champ WHERE cle = 'rang_2'");
  ASSERT_TRUE(b.appliquer(ChangerChamp{id, "Grade", GenreChamp::Texte, std::nullopt}).has_value());
  EXPECT_EQ(b.ligne("SELECT cle, nom, sorte FROM pouvoir_champ WHERE id = " + std::to_string(id)),
            "rang_2|Grade|texte");
  const auto avant = b.tout();
  attendre(b.appliquer(ChangerChamp{id, " ", std::nullopt, std::vector<std::string>{"a"}}),
           Erreur::refuse("Donne un nom à ton champ."));
  EXPECT_EQ(b.tout(), avant);

  // Moving the last field to the front renumbers all nine, 0 to 8, with no gap or repeat.
  ASSERT_TRUE(b.appliquer(DeplacerChamp{id, 0}).has_value());
  EXPECT_EQ(b.liste("SELECT rang AS x FROM pouvoir_champ WHERE systeme_id = 1 ORDER BY rang"), "0,1,2,3,4,5,6,7,8");
  EXPECT_EQ(b.entier("SELECT rang FROM pouvoir_champ WHERE id = " + std::to_string(id)), 0);
  ASSERT_TRUE(b.appliquer(RetirerChamp{id}).has_value());
  attendre(b.appliquer(RetirerChamp{131}, 2), Erreur::introuvable());

  // 24 at most: the system holds 8 now.
  for (int i = 0; i < 16; ++i) ASSERT_TRUE(b.appliquer(AjouterChamp{1, "c" + std::to_string(i)}).has_value());
  attendre(b.appliquer(AjouterChamp{1, "de trop"}), Erreur::refuse("24 champs au plus."));
  // The system is full here, yet the answer is about the name: it is checked before the count.
  attendre(b.appliquer(AjouterChamp{1, "  "}), Erreur::refuse("Donne un nom à ton champ."));
}

TEST(Modele, AppliqueDeuxFoisSansDoublon) {
  Arbre b;
  // Lower case and a trailing space: this row must still count as the template's "Feu", and it
  // keeps its own name and empty rule.
  b.sql("INSERT INTO pouvoir_rubrique (systeme_id, nom) VALUES (2, 'feu ')");
  const Modele modele{2,
                      {"Novice", "Maître"},
                      {{"Feu", "brûle"}, {"Eau", "coule"}, {"  ", "rien"}},
                      {{"Capacités", GenreChamp::Texte, {}}, {"Rang", GenreChamp::Choix, {" S ", "A", ""}}}};
  ASSERT_TRUE(b.appliquer(modele).has_value());
  // The system's six starting fields are not there (rows written directly): both fields are new.
  EXPECT_EQ(b.liste("SELECT nom || ':' || regle AS x FROM pouvoir_rubrique WHERE systeme_id = 2 ORDER BY id"),
            // garde l'espace ordinaire : a name and a rule joined by SQL.
            "feu :,Eau:coule");
  EXPECT_EQ(b.liste("SELECT cle || ':' || sorte || ':' || replace(options, char(10), '|') AS x FROM pouvoir_champ"
                    " WHERE systeme_id = 2 ORDER BY id"),
            "capacites:texte:,rang:choix:S|A");
  const auto une_fois = b.tout();
  // Names match whatever the case, so "capacités" finds the existing field and its Jauge does not
  // replace the stored texte. An empty level list leaves the levels in place.
  ASSERT_TRUE(b.appliquer(Modele{2, {}, modele.branches, {{"capacités", GenreChamp::Jauge, {}}}}).has_value());
  EXPECT_EQ(b.tout(), une_fois);
  EXPECT_EQ(b.liste("SELECT nom AS x FROM pouvoir_niveau WHERE systeme_id = 2 ORDER BY rang"), "Novice,Maître");
  attendre(b.appliquer(Modele{3}), Erreur::introuvable());
}

}  // namespace
}  // namespace zarn::test
