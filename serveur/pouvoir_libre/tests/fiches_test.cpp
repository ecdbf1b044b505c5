// Power sheets, their holders and values, and the conversions between a rubrique and a sheet.
#include <string>

#include <gtest/gtest.h>

#include "serveur/pouvoir_libre/fiches.hpp"
#include "serveur/pouvoir_libre/tests/arbre_outils.hpp"

namespace zarn::test {
namespace {

using namespace op_libre;

// These tests apply edits to power sheets through `appliquer`, then read the rows back with SQL
// instead of trusting the returned result alone. Each test builds its own fixture, but the steps
// inside a test run on the rows left by the earlier ones, so their order matters. Where a refusal
// must leave no trace, `tout` is taken before and after it. The conversion tests turn a rubrique
// into a sheet and back, following names, pictures, holders and rules through both directions.
// This helper checks one refusal, including its exact error.
void attendre(const Resultat<void>& r, const Erreur& e) {
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), e);
}

// `porteurs` gives the holder list in rang order, then the `fiche_id` column of the sheet's own
// row, as in "32,31 / 32". Showing both makes a mismatch visible: the column must name the first
// holder, or be NULL ("-") when the list is empty.
struct Fiches : Arbre {
  std::string porteurs(std::int64_t id) const {
    return liste("SELECT fiche_id AS x FROM pouvoir_porteur WHERE pouvoir_id = " + std::to_string(id) +
                 " ORDER BY rang") +
           " / " + ligne("SELECT coalesce(fiche_id, '-') FROM pouvoir_fiche WHERE id = " + std::to_string(id));
  }
  // `appliquer` returns no id, so a new sheet is found as the highest one. This is only right
  // straight after a creation, before another sheet is inserted.
  std::int64_t derniere() const { return entier("SELECT max(id) FROM pouvoir_fiche"); }
};

TEST(FichesPouvoir, CreationEtPorteurs) {
  Fiches b;
  ASSERT_TRUE(b.appliquer(CreerFiche{1, 122, "  Rafale ", 33}).has_value());
  const auto id = b.derniere();
  EXPECT_EQ(b.porteurs(id), "33 / 33");
  EXPECT_EQ(b.ligne("SELECT nom, rubrique_id, rang FROM pouvoir_fiche WHERE id = " + std::to_string(id)),
            "Rafale|122|2");

  // `attendu` is in the form that `porteurs` returns.
  struct Cas {
    ChangerFiche op;
    std::string attendu;
  };
  // Each case starts from the holders left by the previous one. The list 32,31,32 loses its
  // duplicate and gives 32,31; a single holder 31 then moves to the front (31,32); 33 is new and
  // is put first (33,31,32); 32 moves up from last place (32,33,31). When the flag comes with a
  // list, the list stays; when it comes with a single holder, the flag wins and nobody is left.
  const Cas cas[] = {
      {{.id = id, .porteurs = std::vector<std::int64_t>{32, 31, 32}}, "32,31 / 32"},
      {{.id = id, .fiche_id = 31}, "31,32 / 31"},
      {{.id = id, .fiche_id = 33}, "33,31,32 / 33"},
      {{.id = id, .fiche_id = 32}, "32,33,31 / 32"},
      // The list first, then the flag, then the single holder.
      {{.id = id, .sans_utilisateur = true, .porteurs = std::vector<std::int64_t>{34}}, "34 / 34"},
      {{.id = id, .fiche_id = 31, .sans_utilisateur = true}, " / -"},
      {{.id = id, .porteurs = std::vector<std::int64_t>{}}, " / -"},
  };
  for (const auto& c : cas) {
    ASSERT_TRUE(b.appliquer(c.op).has_value());
    EXPECT_EQ(b.porteurs(id), c.attendu);
  }
  // Taken after the loop, so that the refusals below are compared with the state they really start
  // from.
  const auto avant = b.tout();
  // 31 is valid but 35 belongs to another manga: one bad holder refuses the whole edit, including
  // the new name.
  attendre(b.appliquer(ChangerFiche{.id = id, .nom = "Nouveau", .porteurs = std::vector<std::int64_t>{31, 35}}),
           Erreur::introuvable());
  attendre(b.appliquer(CreerFiche{1, std::nullopt, "x", 35}), Erreur::introuvable());
  // The name is blank as well, yet the answer is "not found": the system's ownership is checked
  // before the name.
  attendre(b.appliquer(CreerFiche{3, std::nullopt, "  "}), Erreur::introuvable());
  // System 2 and rubrique 121 both belong to manga 1, so ownership passes and the mismatch between
  // system and rubrique gets its own sentence.
  attendre(b.appliquer(CreerFiche{2, 121, "x"}), Erreur::refuse("Cette rubrique n'est pas dans ce système."));
  attendre(b.appliquer(CreerFiche{1, std::nullopt, " "}), Erreur::refuse("Donne un nom à ce pouvoir."));
  EXPECT_EQ(b.tout(), avant);
}

TEST(FichesPouvoir, ChangementPlaceValeursEtEmbleme) {
  Fiches b;
  // With both a rubrique and `sans_rubrique` given, the flag wins and the sheet goes to the top.
  ASSERT_TRUE(b.appliquer(ChangerFiche{.id = 141, .rubrique_id = 121, .sans_rubrique = true}).has_value());
  EXPECT_EQ(b.ligne("SELECT coalesce(rubrique_id, '-'), rang FROM pouvoir_fiche WHERE id = 141"), "-|0");
  // Values are merged into the stored ones: `effet` is not mentioned and stays. A blank value
  // leaves no `capacites` key, " cout " is trimmed as a key, its 5000 characters are cut to 4000,
  // and the 70-character key is cut to 60. An empty `Embleme` is stored as an empty string.
  ASSERT_TRUE(b.appliquer(ChangerFiche{.id = 141,
                                       .rubrique_id = 121,
                                       .valeurs = {{"capacites", "   "},
                                                   {" cout ", std::string(5000, 'c')},
                                                   {std::string(70, 'k'), "v"}},
                                       .embleme = Embleme{}})
                  .has_value());
  EXPECT_EQ(b.ligne("SELECT rubrique_id, embleme FROM pouvoir_fiche WHERE id = 141"), "121|");
  EXPECT_EQ(b.ligne("SELECT valeurs FROM pouvoir_fiche WHERE id = 141"),
            R"({"cout":")" + std::string(4000, 'c') + R"(","effet":"souffle",")" + std::string(60, 'k') + R"(":"v"})");
  // Called directly, without `appliquer_op_libre` in front, the function still has to report an
  // unknown sheet by itself.
  EXPECT_EQ(b.sous_verrou([](Connexion& c) {
               return changer_valeurs(c, 999, {{"a", "b"}});
             }).error(),
            Erreur::introuvable());

  // A refused place leaves the name given with it unchanged.
  attendre(b.appliquer(ChangerFiche{.id = 141, .nom = "Renommée", .rubrique_id = 999}), Erreur::introuvable());
  // Rubrique 127 is in the manga's other system, so it passes the ownership check and reaches the
  // check on the system. The snapshot must follow this insert, or the comparison would fail on the
  // new row.
  b.sql("INSERT INTO pouvoir_rubrique (id, systeme_id, nom) VALUES (127, 2, 'Ailleurs')");
  const auto avec_127 = b.tout();
  attendre(b.appliquer(ChangerFiche{.id = 141, .nom = "Renommée", .rubrique_id = 127}),
           Erreur::refuse("Cette rubrique n'est pas dans ce système."));
  EXPECT_EQ(b.tout(), avec_127);
  // The sheet exists, but the edit is made in the name of manga 2.
  attendre(b.appliquer(ChangerFiche{.id = 141, .nom = "x"}, 2), Erreur::introuvable());
}

TEST(FichesPouvoir, DeplacementEtRetrait) {
  Fiches b;
  // The ranks 5 and 2 have gaps and are out of id order, so the moves below must sort by rang and
  // renumber from 0.
  b.sql(
      "INSERT INTO pouvoir_fiche (id, systeme_id, rubrique_id, nom, rang) VALUES"
      " (143, 1, NULL, 'Trois', 5), (144, 1, NULL, 'Quatre', 2), (145, 2, NULL, 'Autre système', 0);"
      "INSERT INTO pouvoir_rubrique (id, systeme_id, nom) VALUES (127, 2, 'Ailleurs')");
  const auto en_haut = [&] {
    return b.liste(
        "SELECT id || ':' || rang AS x FROM pouvoir_fiche WHERE systeme_id = 1 AND rubrique_id IS NULL"
        " ORDER BY rang, id");
  };
  // The siblings sort as 142, 144, 143; inserting 141 at index 1 gives 142, 141, 144, 143,
  // renumbered 0 to 3.
  ASSERT_TRUE(b.appliquer(DeplacerFiche{141, std::nullopt, 1}).has_value());
  EXPECT_EQ(en_haut(), "142:0,141:1,144:2,143:3");
  // Without a position the sheet goes last among its siblings.
  ASSERT_TRUE(b.appliquer(DeplacerFiche{142, std::nullopt, std::nullopt}).has_value());
  EXPECT_EQ(en_haut(), "141:0,144:1,143:2,142:3");
  // The largest 64-bit position is brought back to the end of the list instead of overflowing.
  // Rubrique 122 is empty since 141 left it, so the end is rang 0.
  ASSERT_TRUE(b.appliquer(DeplacerFiche{143, 122, 18446744073709551615ull}).has_value());
  EXPECT_EQ(b.ligne("SELECT rubrique_id, rang FROM pouvoir_fiche WHERE id = 143"), "122|0");
  attendre(b.appliquer(DeplacerFiche{141, 127}), Erreur::refuse("Cette branche n'est pas dans ce système."));
  attendre(b.appliquer(DeplacerFiche{141, 999}), Erreur::introuvable());
  // Removing the sheet must take its holder rows with it.
  ASSERT_TRUE(b.appliquer(RetirerFiche{141}).has_value());
  EXPECT_EQ(b.entier("SELECT count(*) FROM pouvoir_porteur WHERE pouvoir_id = 141"), 0);
  attendre(b.appliquer(RetirerFiche{145}, 2), Erreur::introuvable());
}

TEST(Conversions, RubriqueFicheRubriqueGardeTout) {
  Fiches b;
  // The holder list mixes a space, a non-number, an empty item and an unknown id, to show that bad
  // entries are skipped without failing the conversion. The picture includes bytes that are not
  // text, hence the `hex` comparisons.
  b.sql(
      "UPDATE pouvoir_rubrique SET regle = '  Tout coûte un souffle ', image = X'89504E47AA', image_type = 'image/png',"
      " valeurs = '{\"_porteurs\":\"33, 31,x,,999\",\"_origine\":\"pouvoir\",\"force\":\"3\"}' WHERE id = 121;"
      "INSERT INTO pouvoir_rubrique (id, systeme_id, parent_id, nom, rang) VALUES (123, 1, 121, 'Enfant', 4)");
  const auto avant = b.ligne("SELECT nom, embleme, hex(image), image_type FROM pouvoir_rubrique WHERE id = 121");
  // Rubrique to sheet: children and sheets move up, the rule goes to effet, holders come back.
  ASSERT_TRUE(b.appliquer(EnPouvoir{121}).has_value());
  const auto fiche = b.derniere();
  EXPECT_EQ(
      b.ligne("SELECT nom, embleme, hex(image), image_type FROM pouvoir_fiche WHERE id = " + std::to_string(fiche)),
      avant);
  // `_porteurs` and `_origine` are not copied into the sheet's values, and the rule keeps its
  // outer spaces.
  EXPECT_EQ(
      b.ligne("SELECT coalesce(rubrique_id, '-'), valeurs FROM pouvoir_fiche WHERE id = " + std::to_string(fiche)),
      R"(-|{"effet":"  Tout coûte un souffle ","force":"3"})");
  EXPECT_EQ(b.porteurs(fiche), "33,31 / 33");
  EXPECT_EQ(b.liste("SELECT coalesce(parent_id, '-') AS x FROM pouvoir_rubrique WHERE id IN (122, 123) ORDER BY id"),
            "-,-");
  EXPECT_EQ(b.entier("SELECT count(*) FROM pouvoir_rubrique WHERE id = 121"), 0);

  // And back: the holders go to _porteurs, the sheet marks its origin.
  ASSERT_TRUE(b.appliquer(EnBranche{fiche}).has_value());
  const auto rubrique = b.entier("SELECT max(id) FROM pouvoir_rubrique");
  EXPECT_EQ(b.ligne("SELECT nom, embleme, hex(image), image_type FROM pouvoir_rubrique WHERE id = " +
                    std::to_string(rubrique)),
            avant);
  // `regle` stays empty because the rule text remains in `effet`. The holder list is rewritten
  // from the actual holders, so the bad entries are gone.
  EXPECT_EQ(b.ligne("SELECT regle, valeurs FROM pouvoir_rubrique WHERE id = " + std::to_string(rubrique)),
            R"(|{"_origine":"pouvoir","_porteurs":"33,31","effet":"  Tout coûte un souffle ","force":"3"})");
  EXPECT_EQ(b.entier("SELECT count(*) FROM pouvoir_fiche WHERE id = " + std::to_string(fiche)), 0);

  // A holder deleted meanwhile is left out; a rule that effet does not hold goes to _regle and back.
  b.sql("DELETE FROM fiche WHERE id = 33; UPDATE pouvoir_rubrique SET regle = 'autre règle' WHERE id = " +
        std::to_string(rubrique));
  ASSERT_TRUE(b.appliquer(EnPouvoir{rubrique}).has_value());
  const auto refaite = b.derniere();
  EXPECT_EQ(b.porteurs(refaite), "31 / 31");
  EXPECT_EQ(b.ligne("SELECT valeurs FROM pouvoir_fiche WHERE id = " + std::to_string(refaite)),
            R"({"_regle":"autre règle","effet":"  Tout coûte un souffle ","force":"3"})");
  // On the way back `_regle` fills the `regle` column again.
  ASSERT_TRUE(b.appliquer(EnBranche{refaite}).has_value());
  EXPECT_EQ(b.ligne("SELECT regle FROM pouvoir_rubrique ORDER BY id DESC LIMIT 1"), "autre règle");

  // effet already holding the rule: nothing added.
  b.sql("UPDATE pouvoir_rubrique SET valeurs = '{\"effet\":\"il souffle fort\"}', regle = ' souffle ' WHERE id = 122");
  // Being contained in `effet` is enough: "il souffle fort" is longer than the rule, yet no
  // `_regle` appears.
  ASSERT_TRUE(b.appliquer(EnPouvoir{122}).has_value());
  EXPECT_EQ(b.ligne("SELECT valeurs FROM pouvoir_fiche ORDER BY id DESC LIMIT 1"), R"({"effet":"il souffle fort"})");
  attendre(b.appliquer(EnPouvoir{121}), Erreur::introuvable());
}

TEST(Conversions, Limites) {
  Fiches b;
  // The fixture already holds rubriques 121 and 122 and sheets 141 and 142, so 198 and 498 more
  // rows reach exactly 200 and 500.
  b.sql(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 198)"
      " INSERT INTO pouvoir_rubrique (systeme_id, nom) SELECT 1, 'r' || i FROM n;"
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 498)"
      " INSERT INTO pouvoir_fiche (systeme_id, nom) SELECT 1, 'f' || i FROM n");
  // 200 rubriques: a sheet cannot become the 201st; 500 sheets: a rubrique still becomes the 501st.
  const auto avant = b.tout();
  attendre(b.appliquer(EnBranche{141}), Erreur::refuse("200 branches au plus : regroupe-les."));
  EXPECT_EQ(b.tout(), avant);
  attendre(b.appliquer(CreerFiche{1, std::nullopt, "501"}), Erreur::refuse("500 fiches au plus."));
  // The sheet limit stops a creation but not a conversion, so a full system can still turn a
  // rubrique into a sheet.
  ASSERT_TRUE(b.appliquer(EnPouvoir{121}).has_value());
  EXPECT_EQ(b.entier("SELECT count(*) FROM pouvoir_fiche WHERE systeme_id = 1"), 501);
}

}  // namespace
}  // namespace zarn::test
