// Removing elements (and the ids that named them), the vision and the interactions, through the
// real route handlers on a real database.
#include <string>

#include <gtest/gtest.h>

#include "serveur/pouvoir/chargement.hpp"

#include "serveur/pouvoir/tests/pouvoir_outils.hpp"
#include "types/version_lue.hpp"

namespace zarn::test {
namespace {

// Sends JSON bodies to the power routes and compares the answers and the stored rows with exact
// values. Each test starts from PROJET_COMPLET, posts through route, then reads the JSON column or
// the interaction rows straight from the database. Removal must also take the removed id out of
// the records that named it. Saving a vision replaces all of it over the version just read, while
// an interaction is kept per ordered pair of systems.
struct Modele : BasePouvoir {
  Modele() { sql(PROJET_COMPLET); }
  ReponseHttp route(const std::string& suite, const std::string& corps, std::int64_t manga = 1) const {
    return poster("/api/mangas/" + std::to_string(manga) + "/pouvoir" + suite, corps);
  }
  std::string donnees(const std::string& table, std::int64_t id) const {
    return ligne("SELECT donnees FROM " + table + " WHERE id = " + std::to_string(id));
  }
};

TEST(RetirerElement, BrancheEtTechniqueOublieesPartout) {
  Modele b;
  // Two rows the fixture lacks: a technique of system 2 that names a branch of system 1, and a
  // user holding technique 21 twice.
  b.sql(R"(INSERT INTO pouvoir_technique (id, systeme_id, donnees) VALUES
    (23, 2, '{"id":0,"systeme_id":0,"branche_id":11,"nom":"Ailleurs"}');
    INSERT INTO pouvoir_utilisateur (id, systeme_id, fiche_id, donnees) VALUES
    (72, 1, 32, '{"id":0,"systeme_id":0,"fiche_id":0,"branche_id":12,"palier":2,"montees":[],"techniques":[21,22,21]}');)");
  // Branch 11: technique 21 and user 71 named it; a technique of another system keeps its data.
  auto r = b.route("/elements/retirer", R"({"genre":"branche","id":11})");
  ASSERT_EQ(r.statut, 200) << r.corps;
  EXPECT_EQ(
      b.donnees("pouvoir_technique", 21),
      R"({"id":0,"systeme_id":0,"branche_id":null,"nom":"Lame de vent","effet":"Tranche le métal","cout":"","limite":"","palier":1,"vue_au":51,"decide_au":52})");
  // Only the branch reference becomes null; the tier, its later rise and the techniques stay.
  EXPECT_EQ(
      b.donnees("pouvoir_utilisateur", 71),
      R"({"id":0,"systeme_id":0,"fiche_id":0,"branche_id":null,"palier":1,"montees":[{"chapitre":52,"palier":3,"raison":""}],"techniques":[22]})");
  // The clearing is limited to the system of the removed branch. The text is identical, missing
  // keys included, so the record was not rewritten at all.
  EXPECT_EQ(b.donnees("pouvoir_technique", 23), R"({"id":0,"systeme_id":0,"branche_id":11,"nom":"Ailleurs"})");
  // The techniques of the branch are still listed.
  EXPECT_EQ(corps_json(r)["techniques"].size(), 3u);

  // The body may also be an array, with the values in the order genre, id.
  ASSERT_EQ(b.route("/elements/retirer", R"(["technique",21])").statut, 200);
  // Both occurrences of 21 are gone, so [21,22,21] becomes [22]; branch 12 was not the one removed
  // and stays.
  EXPECT_EQ(b.donnees("pouvoir_utilisateur", 72),
            R"({"id":0,"systeme_id":0,"fiche_id":0,"branche_id":12,"palier":2,"montees":[],"techniques":[22]})");
  EXPECT_EQ(b.donnees("pouvoir_utilisateur", 71).find("\"techniques\":[22]") != std::string::npos, true);
}

TEST(RetirerElement, RefusEtIntrouvable) {
  Modele b;
  struct Cas {
    std::string corps;
    std::int64_t manga;
    int statut;
  };
  // A well-formed request for something that is not there gives 404. An unknown kind or a repeated
  // key makes the body itself unacceptable and gives 422.
  const Cas cas[] = {
      {R"({"genre":"regle","id":11})", 1, 404},     // a branch's id under another kind
      {R"({"genre":"branche","id":11})", 2, 404},   // another manga
      {R"({"genre":"branche","id":11})", 77, 404},  // no manga
      {R"({"genre":"branches","id":11})", 1, 422},  // not one of the four names
      {R"({"genre":"branche","genre":"regle","id":11})", 1, 422},
  };
  for (const auto& c : cas) EXPECT_EQ(b.route("/elements/retirer", c.corps, c.manga).statut, c.statut) << c.corps;
  EXPECT_EQ(b.entier("SELECT count(*) FROM pouvoir_branche WHERE id = 11"), 1);
  EXPECT_EQ(b.route("/elements/retirer", R"({"genre":"regle","id":81})").statut, 200);
  // Removing twice is not silent: the second call finds no row and says so.
  auto deuxieme = b.route("/elements/retirer", R"({"genre":"regle","id":81})");
  EXPECT_EQ(deuxieme.statut, 404);
  EXPECT_EQ(corps_json(deuxieme)["code"], "introuvable");
}

TEST(Vision, RemplaceeEntiereEtCoupee) {
  Modele b;
  // This manga has no vision row yet, so the first save has to create one.
  b.sql("INSERT INTO manga (id, titre) VALUES (5, 'Neuf')");
  // The screen sends the vision back over the version it read: the vision stored now's.
  const auto lue = [&] {
    // Read anew at each call because every save changes the version; a fragment kept from before
    // the first save would no longer match. The text ends with a comma, so another member must
    // follow it.
    const auto v = b.sous_verrou([](Connexion& c) { return lire_vision(c, 5); });
    return R"("version":")" + version_de(*v) + R"(",)";
  };
  std::string long_role(4005, 'r');
  auto r =
      b.route("/vision", "{" + lue() + R"("relation":"meme","role":"  )" + long_role + R"(  ","ton":" doux "})", 5);
  ASSERT_EQ(r.statut, 200) << r.corps;
  // 4005 letters are cut to 4000 after the surrounding spaces are removed. The theme and fini were
  // not sent and take their defaults.
  EXPECT_EQ(b.ligne("SELECT donnees FROM pouvoir_vision WHERE manga_id = 5"),
            R"({"relation":"meme","role":")" + std::string(4000, 'r') + R"(","theme":"","ton":"doux","fini":false})");
  // A save with only fini clears what was there; still one row.
  ASSERT_EQ(b.route("/vision", "{" + lue() + R"("fini":true,"relation":"deux"})", 5).statut, 200);
  // An unknown relation such as "deux" falls back to "pas_encore" without an error, whereas a
  // wrong type, like the text given for fini below, is refused with 422.
  EXPECT_EQ(b.ligne("SELECT donnees FROM pouvoir_vision WHERE manga_id = 5"),
            R"({"relation":"pas_encore","role":"","theme":"","ton":"","fini":true})");
  EXPECT_EQ(b.entier("SELECT count(*) FROM pouvoir_vision WHERE manga_id = 5"), 1);
  // The manga is looked up before the version is compared, hence 404 although "v" matches nothing.
  EXPECT_EQ(b.route("/vision", R"({"version":"v"})", 77).statut, 404);
  EXPECT_EQ(b.route("/vision", "{" + lue() + R"("fini":"oui"})", 5).statut, 422);
}

TEST(Interactions, PoseeChangeeEffaceeParSens) {
  Modele b;
  b.sql("INSERT INTO pouvoir_systeme (id, manga_id, nom) VALUES (4, 1, 'Quatre')");
  // Lists the pairs in id order as de>vers:nature:note. The filter leaves out the fixture's pair
  // from 2 to 1, which this test does not touch.
  const auto paires = [&] {
    return b.ligne(
        "SELECT group_concat(de || '>' || vers || ':' || nature || ':' || note, ' ') FROM "
        "(SELECT * FROM pouvoir_interaction WHERE de IN (1, 4) OR vers = 4 ORDER BY id)");
  };
  ASSERT_EQ(b.route("/interactions", R"({"de":4,"vers":1,"nature":"contre","note":" a "})").statut, 200);
  // Same direction as the line before, so the row is replaced in place. The opposite direction,
  // posted next, is a row of its own.
  ASSERT_EQ(b.route("/interactions", R"({"de":4,"vers":1,"nature":"nourrit","note":"b"})").statut, 200);
  ASSERT_EQ(b.route("/interactions", R"({"de":1,"vers":4,"nature":"contre"})").statut, 200);
  EXPECT_EQ(paires(), "1>2:incompatible:ils se repoussent 1>3:Contre: 4>1:nourrit:b 1>4:contre:");
  // aucune with a blank note removes this direction only; with a note it is kept.
  ASSERT_EQ(b.route("/interactions", R"({"de":4,"vers":1,"nature":"aucune","note":"   "})").statut, 200);
  // Names are case-sensitive here: "Contre" is not known and is stored as "aucune". The note keeps
  // the row from being removed.
  auto r = b.route("/interactions", R"({"de":1,"vers":4,"nature":"Contre","note":"à voir"})");
  ASSERT_EQ(r.statut, 200);
  EXPECT_EQ(paires(), "1>2:incompatible:ils se repoussent 1>3:Contre: 1>4:aucune:à voir");
  auto derniere = corps_json(r)["interactions"].back();
  // The version is a computed value, so it is taken out before the comparison with fixed fields.
  derniere.erase("version");
  EXPECT_EQ(derniere, lire_json(R"({"id":95,"de":1,"vers":4,"nature":"aucune","note":"à voir"})"));

  struct Cas {
    const char* corps;
    int statut;
    const char* message;
  };
  // System 3 is not in manga 1. The pair 3, 3 gives 404 and not 422, which shows that ownership is
  // checked before the rule against a system meeting itself.
  const Cas refus[] = {{R"({"de":1,"vers":1,"nature":"contre"})", 422, "Un système ne se rencontre pas lui-même."},
                       {R"({"de":3,"vers":3,"nature":"contre"})", 404, "Cet élément n'existe pas ou plus."},
                       {R"({"de":1,"vers":3,"nature":"contre"})", 404, "Cet élément n'existe pas ou plus."}};
  for (const auto& c : refus) {
    auto rep = b.route("/interactions", c.corps);
    EXPECT_EQ(rep.statut, c.statut) << c.corps;
    EXPECT_EQ(corps_json(rep)["message"], c.message) << c.corps;
  }
}

}  // namespace
}  // namespace zarn::test
