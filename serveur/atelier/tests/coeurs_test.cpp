// The characters' hearts through the real server: the one hero, the hero's four fields in the
// campaign cells (filled, rewritten or kept depending on the hero before the save), the rollback
// of a refused day, and the checks.
#include <gtest/gtest.h>

#include "serveur/atelier/ecritures.hpp"
#include "serveur/atelier/tests/atelier_outils.hpp"

namespace zarn {
namespace {

// Tests set up rows by SQL, save a heart through the route, then compare two tables: fiche_coeur
// and the campaign cells. While a sheet is the hero, desir, besoin_psy, faiblesse and changement
// live in the cells, and besoin_moral and blessure stay in its row; for another role all six are
// in the row. Saves carry the version of the heart that was read, which enregistrer fetches from
// the page when the body has none, so most tests need not deal with it.
struct Coeurs : test::ServeurScenes {
  std::int64_t m = b.manga("M");
  std::int64_t a = test::fiche(b, m, "personnage", "Aya");
  std::int64_t bo = test::fiche(b, m, "personnage", "Bo");

  // This makes two requests: unless the body already names a version, the page is read first and
  // the version of this sheet's heart is added. The day travels in the query string, not in the
  // body.
  test::ReponseTest enregistrer(std::int64_t fiche, const std::string& corps,
                                const std::string& jour = "2024-05-01") const {
    const auto coeur = [&](const json::Json& page) {
      for (const auto& k : page["coeurs"])
        if (k["fiche_id"] == fiche) return k;
      // A sheet that the page does not list yields an empty object, hence a null version in the
      // body.
      return json::Json::object();
    };
    return post("/api/mangas/" + std::to_string(m) + "/atelier/coeurs/" + std::to_string(fiche) + "?jour=" + jour,
                test::avec_version_lue(*this, m, corps, coeur));
  }
  // The text is placed in the SQL as a quoted literal, so callers must pass none that holds an
  // apostrophe.
  void cellule(const std::string& mission, int question, const std::string& texte) const {
    b.sql("INSERT INTO campagne_reponse (manga_id, mission, question, texte) VALUES (" + std::to_string(m) + ", '" +
          mission + "', " + std::to_string(question) + ", '" + texte + "')");
  }
  // The row gets the marker 'avant' in desir, a field the cells own for a hero. Finding it
  // unchanged after a save shows that the row's copy was not rewritten.
  void heros(std::int64_t fiche) const {
    b.sql("INSERT INTO fiche_coeur (fiche_id, manga_id, role, desir, besoin_moral) VALUES (" + std::to_string(fiche) +
          ", " + std::to_string(m) + ", 'heros', 'avant', 'morale')");
  }
  // mission/question=texte of every cell, in key order.
  std::string cellules() const {
    // group_concat over no rows gives NULL; COALESCE turns it into an empty string, so a case that
    // expects no cells can simply say "".
    return b.ligne(
        "SELECT COALESCE(group_concat(c, ' '), '') FROM (SELECT mission || '/' || question || '=' || texte AS c "
        "FROM campagne_reponse ORDER BY mission, question)");
  }
  std::string ligne_coeur(std::int64_t fiche) const {
    return b.ligne(
        "SELECT role, desir, besoin_psy, besoin_moral, faiblesse, blessure, changement FROM fiche_coeur "
        "WHERE fiche_id = " +
        std::to_string(fiche));
  }
};

// The outcome depends on who was the hero before the save. A new hero only fills empty cells, a
// sitting hero rewrites the cells that differ and deletes those it empties, and a hero who takes
// another role leaves the cells alone and gets its texts in its row.
TEST(CoeursHttp, TransitionsDuHeros) {
  struct Cas {
    const char* nom;
    bool a_heros;          // Aya is the hero before the save
    std::string cellules;  // cells before: "mission/q=texte" separated by spaces
    // The ids exist only once a fixture is built, and each case builds its own, so the case names
    // the member and the loop resolves it.
    std::int64_t Coeurs::*fiche;
    std::string corps;
    std::string cellules_apres;
    std::string ligne_apres;  // the saved sheet's row
  };
  // In the second case desir/0 already holds "campagne", so "nouveau" is dropped, while the
  // missing faiblesse/1 receives "psy". In the third, "d" becomes "d2", "f" is equal and stays,
  // and the absent changement deletes its cell; besoin_moral, absent too, is emptied in the row.
  const std::vector<Cas> cas{
      {"premier cœur, mentor", false, "", &Coeurs::bo,
       R"({"role":"mentor","desir":" veut ","besoin_psy":"p","besoin_moral":"m","faiblesse":"f","blessure":"b","changement":"c"})",
       "", "mentor|veut|p|m|f|b|c"},
      {"devenir héros remplit les cases vides", false, "etapes.desir/0=campagne premisse.changement/0=change",
       &Coeurs::bo, R"({"role":"heros","desir":"nouveau","besoin_psy":"psy","besoin_moral":"m","blessure":"b"})",
       "etapes.desir/0=campagne etapes.faiblesse/1=psy premisse.changement/0=change", "heros|||m||b|"},
      {"déjà héros : les différences, un champ vide efface", true,
       "etapes.desir/0=d etapes.faiblesse/0=f premisse.changement/0=c", &Coeurs::a,
       R"({"role":"heros","desir":"d2","faiblesse":"f"})", "etapes.desir/0=d2 etapes.faiblesse/0=f",
       "heros|avant|||||"},
      {"quitter le héros garde les cases", true, "etapes.desir/0=d", &Coeurs::a,
       R"({"role":"mentor","desir":"à moi","changement":"c"})", "etapes.desir/0=d", "mentor|à moi|||||c"},
  };
  for (const auto& c : cas) {
    // A new server and database for each case keep the cells and the hero of one from changing the
    // next.
    Coeurs e;
    if (c.a_heros) e.heros(e.a);
    // Cells are split on spaces, so a text in this column cannot contain one. The last cell has no
    // space after it: fin becomes the size, debut passes it and the loop ends. An empty list runs
    // no turn.
    for (std::size_t debut = 0; debut < c.cellules.size();) {
      auto fin = c.cellules.find(' ', debut);
      if (fin == std::string::npos) fin = c.cellules.size();
      const std::string cell = c.cellules.substr(debut, fin - debut);
      // For "etapes.desir/0=d" the slash is at 12 and the equals sign at 14, so the question is
      // the single character at 13.
      const auto barre = cell.find('/'), egal = cell.find('=');
      e.cellule(cell.substr(0, barre), std::stoi(cell.substr(barre + 1, egal - barre - 1)), cell.substr(egal + 1));
      debut = fin + 1;
    }
    const std::int64_t fiche = e.*(c.fiche);
    auto r = e.enregistrer(fiche, c.corps);
    ASSERT_EQ(r.statut, 200) << c.nom << r.corps;
    EXPECT_EQ(e.cellules(), c.cellules_apres) << c.nom;
    EXPECT_EQ(e.ligne_coeur(fiche), c.ligne_apres) << c.nom;
  }
}

// Naming Bo takes the role away from Aya within the same save, so the project never ends up with
// two heroes.
TEST(CoeursHttp, UnSeulHeros) {
  Coeurs e;
  e.heros(e.a);
  e.cellule("etapes.desir", 0, "sa quête");
  auto r = e.enregistrer(e.bo, R"({"role":"heros","desir":"autre"})");
  ASSERT_EQ(r.statut, 200) << r.corps;
  EXPECT_EQ(e.ligne_coeur(e.a), "|avant||morale|||");  // the former hero keeps its texts
  EXPECT_EQ(e.b.entier("SELECT count(*) FROM fiche_coeur WHERE role = 'heros'"), 1);
  const auto etat = test::lire_json(r.corps);
  // Aya was created first, yet Bo leads the list because the hero comes before the other
  // characters.
  EXPECT_EQ(etat["coeurs"][0]["fiche_id"], e.bo);
  EXPECT_EQ(etat["coeurs"][0]["desir"], "sa quête");  // the campaign's answer won
}

// The first save would change both a cell and the row's besoin_moral. The bad day concerns only
// the cell, but the row must come back unchanged too, so the two writes stand or fall together.
TEST(CoeursHttp, JourRefuseAnnuleTout) {
  Coeurs e;
  e.heros(e.a);
  e.cellule("etapes.desir", 0, "d");
  // "changé" differs from the cell's "d", which forces a cell write and with it the reading of the
  // day.
  auto refus = e.enregistrer(e.a, R"({"role":"heros","desir":"changé","besoin_moral":"nouvelle"})", "demain");
  EXPECT_EQ(refus.statut, 422);
  EXPECT_EQ(test::lire_json(refus.corps)["message"], "Le jour doit s'écrire AAAA-MM-JJ.");
  EXPECT_EQ(e.ligne_coeur(e.a), "heros|avant||morale|||");
  EXPECT_EQ(e.cellules(), "etapes.desir/0=d");

  // Nothing to write in the cells: the day is never read.
  EXPECT_EQ(e.enregistrer(e.a, R"({"role":"heros","desir":"d","besoin_moral":"nouvelle"})", "demain").statut, 200);
  // The row takes the new besoin_moral but keeps 'avant', since desir equals its cell and the
  // row's copy is left alone.
  EXPECT_EQ(e.ligne_coeur(e.a), "heros|avant||nouvelle|||");
}

// Question 2 is answered beforehand; the save supplies question 0 from faiblesse and question 1
// from besoin_psy. With the three filled the mission is recorded as done, on the day given in the
// query.
TEST(CoeursHttp, UneMissionFinieParLeCoeur) {
  Coeurs e;
  e.cellule("etapes.faiblesse", 2, "déjà");
  auto r = e.enregistrer(e.bo, R"({"role":"heros","faiblesse":"la peur","besoin_psy":"être aimé"})", "2024-06-02");
  ASSERT_EQ(r.statut, 200) << r.corps;
  EXPECT_EQ(e.b.ligne("SELECT mission, etat, jour FROM campagne_mission"), "etapes.faiblesse|faite|2024-06-02");
}

// The order of the checks shows in the statuses: a missing project with an unknown role gives 404,
// so the sheet is looked up before the role, and an unknown role with the made-up version "v"
// gives 422, so the role is judged before the version.
TEST(CoeursHttp, Refus) {
  Coeurs e;
  const auto univers = test::fiche(e.b, e.m, "univers", "Empire");
  const auto autre = e.b.manga("Autre");
  const auto etrangere = test::fiche(e.b, autre, "personnage", "Loin");
  const std::string base = "/api/mangas/" + std::to_string(e.m) + "/atelier/coeurs/";
  const std::string fiche_a = base + std::to_string(e.a) + "?jour=2024-05-01";
  const std::string introuvable = "Cet élément n'existe pas ou plus.";
  // The case without a day also has a body without a version, and its 400 shows that the query
  // string is read before the body.
  const std::vector<test::CasRefus> cas{
      {"rôle en capitale", "POST", fiche_a, R"({"role":"Heros","version":"v"})", 422, "Rôle inconnu."},
      {"rôle entouré d'espaces", "POST", fiche_a, R"({"role":" heros","version":"v"})", 422, "Rôle inconnu."},
      {"rôle inconnu", "POST", fiche_a, R"({"role":"roi","version":"v"})", 422, "Rôle inconnu."},
      {"fiche d'univers", "POST", base + std::to_string(univers) + "?jour=2024-05-01", R"({"version":"v"})", 404,
       introuvable},
      {"fiche d'un autre projet", "POST", base + std::to_string(etrangere) + "?jour=2024-05-01", R"({"version":"v"})",
       404, introuvable},
      {"projet absent", "POST", "/api/mangas/99/atelier/coeurs/1?jour=2024-05-01", R"({"role":"roi","version":"v"})",
       404, introuvable},
      {"sans version", "POST", fiche_a, R"({"role":"mentor"})", 422, "Failed to deserialize the JSON body"},
      {"sans jour", "POST", base + std::to_string(e.a), "{}", 400, "Failed to deserialize query string"},
      {"fiche_id texte", "POST", fiche_a, R"({"fiche_id":"1"})", 422, "Failed to deserialize the JSON body"},
  };
  test::verifier_refus(e, cas);
  EXPECT_EQ(e.b.entier("SELECT count(*) FROM fiche_coeur"), 0);

  // The body's sheet and name are not used: the path's sheet keeps its own name; texts bounded.
  auto r = e.enregistrer(
      e.a, json::ecrire(json::Json{
               {"fiche_id", e.bo}, {"nom", "Autre"}, {"role", ""}, {"blessure", " " + std::string(4100, 'b')}}));
  ASSERT_EQ(r.statut, 200);
  // An empty role is accepted and the row is written for the sheet of the path, although the body
  // names Bo; of the 4100 letters 4000 remain.
  EXPECT_EQ(e.b.ligne("SELECT fiche_id, length(blessure) FROM fiche_coeur"), std::to_string(e.a) + "|4000");
  EXPECT_EQ(e.b.ligne("SELECT nom FROM fiche WHERE id = " + std::to_string(e.a)), "Aya");
}

}  // namespace
}  // namespace zarn

namespace zarn {
namespace {

// The settings and a heart that two tabs read: the newer tab's save goes, the older one's over the
// same version is refused (409) and leaves it; the agent's operation, naming none, writes.
TEST(CoeursHttp, UnOngletPlusAncienNEcrasePasLeCoeurNiLeReglage) {
  Coeurs e;
  const auto page = [&] { return test::lire_json(e.get("/api/mangas/" + std::to_string(e.m) + "/atelier").corps); };
  // This single read plays the part of the page both tabs opened; its versions are reused below on
  // purpose, even after a save has made them stale.
  const auto lu = page();
  json::Json coeur_lu;
  for (const auto& k : lu["coeurs"])
    if (k["fiche_id"] == e.a) coeur_lu = k;
  // Because the body names a version, enregistrer leaves it as it is instead of fetching the
  // current one, which would hide the conflict.
  const auto coeur = [&](const std::string& role, const std::string& blessure) {
    return json::ecrire(json::Json{{"role", role}, {"blessure", blessure}, {"version", coeur_lu["version"]}});
  };
  ASSERT_EQ(e.enregistrer(e.a, coeur("mentor", "la guerre")).statut, 200);
  const auto refus = e.enregistrer(e.a, coeur("allie", ""));
  EXPECT_EQ(refus.statut, 409) << refus.corps;
  EXPECT_EQ(e.ligne_coeur(e.a), "mentor|||||la guerre|");

  const std::string cible = "/api/mangas/" + std::to_string(e.m) + "/atelier/reglage";
  // Same scheme for the settings: the first post changes the genre and so the version, and the
  // second, still carrying the old one, gets 409.
  const auto reglage = [&](const std::string& genre) {
    return json::ecrire(json::Json{{"genre", genre}, {"format", "roman"}, {"version", lu["reglage"]["version"]}});
  };
  ASSERT_EQ(e.post(cible, reglage("polar")).statut, 200);
  EXPECT_EQ(e.post(cible, reglage("romance")).statut, 409);
  EXPECT_EQ(page()["reglage"]["genre"], "polar");

  // This calls the write function directly, without the route. No version is passed, so nothing is
  // compared and the tab's "mentor" row is replaced.
  ASSERT_TRUE(avec_base(e.b.base, [&](Connexion& c) {
    Coeur coeur;
    coeur.role = "allie";
    coeur.blessure = "l'exil";
    return enregistrer_coeur_sans_etat(c, e.m, e.a, coeur, "2024-05-01");
  }));
  EXPECT_EQ(e.ligne_coeur(e.a), "allie|||||l'exil|");
}

}  // namespace
}  // namespace zarn
