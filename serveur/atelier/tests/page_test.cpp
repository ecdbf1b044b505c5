// The workshop's page form: the same state as the whole workshop but the box, which is counted
// and read by pages that split it exactly as the whole state's filings do; and the writes
// answering that form through the real server.
#include "serveur/atelier/page.hpp"

#include <gtest/gtest.h>

#include "serveur/atelier/tests/atelier_outils.hpp"

namespace zarn {
namespace {

using test::lire_json;

// Compares two readings of an idea box: the full list from page_atelier, split by hand on
// "rangee", and the slices that page_boite cuts. en_json throws on unreadable text and keeps the
// key order, so a page can also be compared as written text. The first two tests call the page
// functions on a connection, while the HTTP tests send requests through the fixture. The write
// test is one long sequence: each case starts from the rows the previous case left, so its
// expected counts hold only in the listed order.
json::JsonOrdonne en_json(std::string_view texte) {
  auto j = json::lire_ordonne(texte);
  if (!j) throw std::runtime_error(j.error());
  return *j;
}

// One row of every kind the box reads back, filed or not, and rows the box never lists.
struct BoiteVariee : test::ServeurScenes {
  // Members are initialised in declaration order, after the base class that supplies b, so m
  // exists before the sheets and scenes created under it. Keep m and autre first.
  std::int64_t m = b.manga("M");
  std::int64_t autre = b.manga("Autre");
  std::int64_t rin = test::fiche(b, m, "personnage", "Rin");
  std::int64_t empire = test::fiche(b, m, "univers", "Empire");
  std::int64_t port = b.scene(m, "Port", 1);
  std::int64_t disparue = b.scene(m, "Disparue", 2);

  // Nineteen ideas go to m and one to autre. Of the nineteen, fifteen show up in the box, 6
  // waiting and 9 filed, and the three tests built on this fixture state those totals or totals
  // derived from them. A row added or changed here shifts their numbers.
  BoiteVariee() {
    const auto s = [](std::int64_t v) { return std::to_string(v); };
    test::idee(b, m, "Rin a peur du port");
    test::idee(b, m, "carnet avec une place", "carnet", "place = 'monde'");
    test::idee(b, m, "personnage", "brouillon", "place = 'personnage', fiche_id = " + s(rin));
    test::idee(b, m, "personnage sans fiche", "brouillon", "place = 'personnage'");
    test::idee(b, m, "symbole", "canon", "place = 'symbole'");
    test::idee(b, m, "étape", "brouillon", "place = 'etape', etape = 'etapes.plan'");
    test::idee(b, m, "étape vide, fiche", "canon", "place = 'etape', fiche_id = " + s(empire));
    test::idee(b, m, "étape vide sans fiche", "canon", "place = 'etape'");
    test::idee(b, m, "scène", "brouillon", "place = 'scene', scene_id = " + s(port));
    test::idee(b, m, "scène disparue", "brouillon", "place = 'scene', scene_id = " + s(disparue));
    test::idee(b, m, "monde", "brouillon", "place = 'monde'");
    test::idee(b, m, "fiche", "brouillon", "place = 'fiche', fiche_id = " + s(empire));
    test::idee(b, m, "fiche sans id", "brouillon", "place = 'fiche'");
    test::idee(b, m, "sans place, personnage", "brouillon", "fiche_id = " + s(rin));
    test::idee(b, m, "sans place, univers", "canon", "fiche_id = " + s(empire));
    test::idee(b, m, "en réserve", "reserve", "place = 'monde'");
    test::idee(b, m, "proposée", "propose");
    test::idee(b, m, "écartée", "ecarte", "place = 'monde'");
    test::idee(b, m, "brouillon sans rien", "brouillon");
    test::idee(b, autre, "ailleurs");
    // Done last, so that one idea was filed on a scene that has since gone, a state that the
    // inserts alone would not give.
    b.sql("DELETE FROM scene WHERE id = " + s(disparue));
  }

  // Runs f on a connection to the fixture's database and unwraps the result. A failure becomes an
  // exception carrying the error's text, so the calling test stops there rather than comparing an
  // absent value.
  template <class F>
  auto lire(F f) const {
    auto r = avec_base(b.base, [&](Connexion& c) { return f(c); });
    if (!r) throw std::runtime_error(debug_erreur(r.error()));
    return *r;
  }
};

TEST(PageBoite, PartageLaBoiteCommeLEtatEntier) {
  BoiteVariee e;
  // Filed on another project's scene (not filed here) and on another project's sheet (as stored).
  const auto s = [](std::int64_t v) { return std::to_string(v); };
  // Both rows are inserted after the fixture's own and come out first in their lists below, which
  // also checks that the newest idea leads.
  test::idee(e.b, e.m, "scène d'ailleurs", "brouillon", "place = 'scene', scene_id = " + s(e.b.scene(e.autre, "A", 1)));
  test::idee(e.b, e.m, "fiche d'ailleurs", "canon", "fiche_id = " + s(test::fiche(e.b, e.autre, "univers", "B")));
  json::JsonOrdonne attente = json::JsonOrdonne::array();
  json::JsonOrdonne rangees = json::JsonOrdonne::array();
  const json::JsonOrdonne tout = en_json(e.lire([&](Connexion& c) { return page_atelier(c, e.m); }));
  // A null "rangee" means the idea still waits. push_back keeps the order of the full list, so the
  // two halves serve as the expected order of the pages as well as their content.
  for (const json::JsonOrdonne& i : tout["boite"]) (i["rangee"].is_null() ? attente : rangees).push_back(i);
  // The fixture's 6 waiting and 9 filed ideas, plus one of each from the two rows above, give 7
  // and 10. These are assertions because the next lines index the first element of each half.
  ASSERT_EQ(attente.size(), 7u);
  ASSERT_EQ(rangees.size(), 10u);
  EXPECT_EQ(attente[0]["texte"], "scène d'ailleurs");
  EXPECT_EQ(rangees[0]["rangee"]["vers"], "fiche");

  // A page size of 200 exceeds both halves, so each list comes back in a single page and can be
  // compared whole.
  const auto a = en_json(e.lire([&](Connexion& c) { return page_boite(c, e.m, ListeBoite::Attente, 0, 200); }));
  const auto r = en_json(e.lire([&](Connexion& c) { return page_boite(c, e.m, ListeBoite::Rangees, 0, 200); }));
  EXPECT_EQ(a["idees"], attente);
  EXPECT_EQ(r["idees"], rangees);
  EXPECT_EQ(a["total"], attente.size());
  EXPECT_EQ(r["total"], rangees.size());

  const std::string page = e.lire([&](Connexion& c) { return charger_page_atelier(c, e.m); });
  // The rest of the reply is the whole page's, byte for byte and in its order.
  json::JsonOrdonne attendu = tout;
  // The array of ideas gives way to an object of two counts. Assigning to a key that is already
  // there keeps its position, which the text comparison below depends on.
  attendu["boite"] = {{"attente", attente.size()}, {"rangees", rangees.size()}};
  EXPECT_EQ(page, json::ecrire(attendu));
}

TEST(PageBoite, PagesDansLOrdreDeLaBoite) {
  test::ServeurScenes s;
  const auto m = s.b.manga("M");
  std::vector<std::int64_t> ids;
  // Each new id goes to the front, so ids runs from newest to oldest: ids[0] belongs to "idée 6"
  // and ids[6] to "idée 0".
  for (int i = 0; i < 7; ++i) ids.insert(ids.begin(), test::idee(s.b, m, "idée " + std::to_string(i)));
  struct Cas {
    std::uint64_t debut, nombre;
    std::vector<std::int64_t> attendus;
  };
  // With seven ideas, a start of 6 leaves one, and a start of 7 or far beyond gives an empty page
  // rather than an error. A huge size simply stops at the last idea.
  const std::vector<Cas> cas{
      {0, 3, {ids[0], ids[1], ids[2]}},
      {3, 3, {ids[3], ids[4], ids[5]}},
      {6, 3, {ids[6]}},
      {7, 3, {}},
      {1000000, 3, {}},
      {0, 0, {ids[0]}},  // at least one
      {5, 100000, {ids[5], ids[6]}},
  };
  for (const auto& c : cas) {
    auto p =
        avec_base(s.b.base, [&](Connexion& k) { return page_boite(k, m, ListeBoite::Attente, c.debut, c.nombre); });
    ASSERT_TRUE(p);
    const auto page = en_json(*p);
    std::vector<std::int64_t> vus;
    for (const auto& i : page["idees"]) vus.push_back(i["id"].get<std::int64_t>());
    EXPECT_EQ(vus, c.attendus) << c.debut << " " << c.nombre;
    // The total counts the whole list whatever the slice, and the start is echoed as asked, even
    // 1000000, which lies past the end.
    EXPECT_EQ(page["total"], 7u);
    EXPECT_EQ(page["debut"], c.debut);
  }
  // None of the seven ideas is filed, so the other list is empty. Comparing the raw text also
  // fixes the key order and shows that an empty list is written as [] and not left out.
  auto rangees = avec_base(s.b.base, [&](Connexion& k) { return page_boite(k, m, ListeBoite::Rangees, 0, 40); });
  ASSERT_TRUE(rangees);
  EXPECT_EQ(*rangees, R"({"idees":[],"debut":0,"total":0})");
}

TEST(PageBoiteHttp, LectureEtRefus) {
  BoiteVariee e;
  const std::string m = std::to_string(e.m);
  // Starting at 1 skips the newest waiting idea, and the size of 2 is reached because six are
  // waiting.
  auto r = e.get("/api/mangas/" + m + "/atelier/boite/page?liste=attente&debut=1&nombre=2");
  ASSERT_EQ(r.statut, 200) << r.corps;
  auto page = lire_json(r.corps);
  EXPECT_EQ(page["debut"], 1);
  EXPECT_EQ(page["total"], 6);
  ASSERT_EQ(page["idees"].size(), 2u);
  EXPECT_TRUE(page["idees"][0]["rangee"].is_null());
  // The suggestion is made for the waiting ideas of the page (the oldest is about Rin).
  auto derniere = lire_json(e.get("/api/mangas/" + m + "/atelier/boite/page?liste=attente&debut=5").corps);
  ASSERT_EQ(derniere["idees"].size(), 1u);
  EXPECT_EQ(derniere["idees"][0]["proposition"]["indice"], "Rin");

  auto vue = lire_json(e.get("/api/mangas/" + m + "/atelier/page").corps);
  EXPECT_EQ(vue["boite"], lire_json(R"({"attente":6,"rangees":9})"));
  EXPECT_EQ(vue["coeurs"][0]["nom"], "Rin");

  const std::string cible = "/api/mangas/" + m + "/atelier/boite/page";
  // A missing or malformed parameter fails while the query string is decoded and gives 400. A list
  // name that decodes but is unknown gives 422: "reserve" is a status an idea can have, not a list
  // of the box.
  const std::vector<test::CasRefus> cas{
      {"sans liste", "GET", cible, "", 400, "Failed to deserialize query string: missing field `liste`"},
      {"liste inconnue", "GET", cible + "?liste=reserve", "", 422, "Cette liste n'existe pas."},
      {"début négatif", "GET", cible + "?liste=attente&debut=-1", "", 400,
       "Failed to deserialize query string: debut: invalid digit found in string"},
      {"projet inconnu", "GET", "/api/mangas/999/atelier/boite/page?liste=rangees", "", 404,
       "Cet élément n'existe pas ou plus."},
      {"page d'un projet inconnu", "GET", "/api/mangas/999/atelier/page", "", 404, "Cet élément n'existe pas ou plus."},
  };
  test::verifier_refus(e, cas);
}

// Each write of the page form leaves the database as the workshop's own route does, and answers
// the page form with its counts.
TEST(PageAtelierHttp, EcrituresRepondentLaPage) {
  BoiteVariee e;
  const std::string base = "/api/mangas/" + std::to_string(e.m) + "/atelier";
  // Finds a row by its exact text, so each text passed must belong to one idea. The ids are read
  // while the case tables are built, before the loop runs its writes.
  const auto id = [&](const std::string& texte) {
    return std::to_string(e.b.entier("SELECT id FROM idee WHERE texte = '" + texte + "'"));
  };
  struct Cas {
    const char* nom;
    std::string chemin;
    std::string corps;
    std::string verification;  // a query on the row written
    std::string attendu;
    std::uint64_t attente, rangees;
  };
  // Thrown first, so that the cases below can name it.
  auto jetee = e.post(base + "/page/boite", R"({"texte":"  nouvelle  "})");
  ASSERT_EQ(jetee.statut, 200) << jetee.corps;
  // The lookup by "nouvelle" succeeds only if the surrounding spaces were trimmed. The new idea
  // waits, which takes the waiting count from 6 to 7.
  EXPECT_EQ(e.b.ligne("SELECT statut FROM idee WHERE texte = 'nouvelle'"), "carnet");
  EXPECT_EQ(lire_json(jetee.corps)["boite"], lire_json(R"({"attente":7,"rangees":9})"));
  // The counts accumulate. From 7 and 9, filing "nouvelle" gives 6 and 10, putting "monde" back
  // gives 7 and 9, its move to the reserve gives 6 and 9, and removing the filed "symbole" gives 6
  // and 8. The last three cases touch no idea, so the counts stay there.
  const std::vector<Cas> cas{
      {"ranger", "/page/boite/" + id("nouvelle") + "/ranger", R"({"place":{"vers":"monde"}})",
       "SELECT statut || place FROM idee WHERE texte = 'nouvelle'", "brouillonmonde", 6, 10},
      {"remettre", "/page/boite/" + id("monde") + "/ranger", "{}", "SELECT statut FROM idee WHERE texte = 'monde'",
       "carnet", 7, 9},
      {"réserve", "/page/boite/" + id("monde") + "/reserve", "", "SELECT statut FROM idee WHERE texte = 'monde'",
       "reserve", 6, 9},
      {"retirer", "/page/boite/" + id("symbole") + "/retirer", "", "SELECT count(*) FROM idee WHERE texte = 'symbole'",
       "0", 6, 8},
      {"réglage", "/page/reglage", R"({"genre":"polar","format":"roman"})",
       "SELECT genre_recit || format FROM manga_profil", "polarroman", 6, 8},
      {"genre", "/page/genre", R"({"genre":"polar","question":1,"texte":"Qui ment ?"})",
       "SELECT texte FROM atelier_reponse_genre", "Qui ment ?", 6, 8},
      {"cœur", "/page/coeurs/" + std::to_string(e.rin) + "?jour=2024-05-02",
       R"({"fiche_id":0,"nom":"","role":"allie","desir":"","besoin_psy":"","besoin_moral":"Loyauté","faiblesse":"","blessure":"","changement":""})",
       "SELECT role || besoin_moral FROM fiche_coeur", "allieLoyauté", 6, 8},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    // The settings and a heart go back with the version the page gave them.
    const auto lu = [&](const json::Json& page) {
      if (c.chemin.rfind("/page/reglage", 0) == 0) return page["reglage"];
      for (const auto& k : page["coeurs"])
        if (k["fiche_id"] == e.rin) return k;
      return json::Json::object();
    };
    // rfind with position 0 can match only at the start, so this tests a prefix. The heart's path
    // continues with an id and a query, which rules out plain equality.
    const bool versionne = c.chemin.rfind("/page/reglage", 0) == 0 || c.chemin.rfind("/page/coeurs", 0) == 0;
    auto r = e.post(base + c.chemin, versionne ? test::avec_version_lue(e, e.m, c.corps, lu) : c.corps);
    ASSERT_EQ(r.statut, 200) << r.corps;
    EXPECT_EQ(e.b.ligne(c.verification), c.attendu);
    auto page = lire_json(r.corps);
    EXPECT_EQ(page["boite"]["attente"], c.attente);
    EXPECT_EQ(page["boite"]["rangees"], c.rangees);
    // A fresh read after the write must equal the reply, so the reply has to be built from the
    // database as the write left it.
    EXPECT_EQ(page, lire_json(e.get(base + "/page").corps));
  }
  const std::string introuvable = "Cet élément n'existe pas ou plus.";
  // The first 404 names an idea that exists, but under another project than the path's. The second
  // names one of this project whose status keeps it out of the box. Both get the same answer as an
  // id that does not exist.
  const std::vector<test::CasRefus> refus{
      {"idée vide", "POST", base + "/page/boite", R"({"texte":" "})", 422, "L'idée est vide."},
      {"idée d'un autre projet", "POST", base + "/page/boite/" + id("ailleurs") + "/reserve", "", 404, introuvable},
      {"idée proposée", "POST", base + "/page/boite/" + id("proposée") + "/retirer", "", 404, introuvable},
      {"genre inconnu", "POST", base + "/page/reglage", R"({"genre":"opera","format":"manga","version":"v"})", 422,
       "Genre inconnu."},
      {"cœur sans jour", "POST", base + "/page/coeurs/" + std::to_string(e.rin), "{}", 400,
       "Failed to deserialize query string: missing field `jour`"},
  };
  test::verifier_refus(e, refus);
}

}  // namespace
}  // namespace zarn
