// The project search through the real server: the strict pass, the loose pass only when the
// strict one finds nothing, word rules (prefixes, stop words, operators typed by the author), the
// items never listed, the cap and the time.
#include "serveur/bible/recherche.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "serveur/bible/tests/bible_outils.hpp"

using namespace zarn;
using test::BaseBible;
using test::ServeurBible;

namespace {

// The fields are initialised in the order they are declared, so the server must stay first and the
// project ids ahead of the rows that use them. The ids kept here are the ones the tests expect to
// find, while the constructor adds only rows that must stay hidden.
struct ProjetCherche {
  ServeurBible e;
  std::int64_t m = e.b.manga("Le Sabre");
  std::int64_t autre = e.b.manga("Autre");
  std::int64_t rin = e.b.fiche(m, "Rin");
  std::int64_t ecarlate = e.b.idee(m, "Le dragon écarlate dort sous la montagne.");
  std::int64_t dragonnier = e.b.idee(m, "Le dragonnier apprend à voler.");
  std::int64_t chateau = e.b.idee(m, "Le château de Rin brûle.");
  std::int64_t phenix = e.b.idee(m, "Le phénix\u00a0:\u202fil renaît\u202f!");
  std::int64_t fait = e.b.fait(m, "Rin déteste les dragons.", "canon", "fait", "chapitre 12");

  ProjetCherche() {
    // Matches that must never be listed: proposals, refusals, another project.
    e.b.idee(m, "Un zorglub proposé.", "propose");
    // The same rare word is in each hidden row, so a single query for it checks all the exclusions
    // together.
    e.b.idee(m, "Un zorglub écarté.", "ecarte");
    e.b.fait(m, "Le zorglub proposé.", "propose");
    e.b.fait(m, "Le zorglub écarté.", "ecarte");
    e.b.idee(autre, "Un zorglub ailleurs, et un dragon écarlate.");
    e.b.fait(autre, "Le zorglub canon ailleurs.", "canon");
    e.b.fiche(autre, "Zorglub");
  }
  // The query goes into the address as it is, so the caller must percent-encode it: a bare space
  // or & would change the request.
  json::Json chercher(const std::string& q) const {
    const auto r = e.get("/api/mangas/" + std::to_string(m) + "/cherche?q=" + q);
    EXPECT_EQ(r.statut, 200) << r.corps;
    return test::corps_json(r);
  }
  std::string cible_idee(std::int64_t id) const { return "idee-" + std::to_string(id); }
};

// The `cible` of each passage found, or its genre when it has none, in reply order.
std::vector<std::string> trouves(const json::Json& j) {
  // A vector and not a set, so that a passage listed twice is still visible to the caller.
  std::vector<std::string> v;
  for (const auto& p : j["trouves"])
    v.push_back(p["cible"].is_null() ? p["genre"].get<std::string>() : p["cible"].get<std::string>());
  return v;
}

}  // namespace

TEST(RechercheHttp, TableDeRequetes) {
  ProjetCherche p;
  const auto idee = [&](std::int64_t id) { return p.cible_idee(id); };
  const auto fait = "fait-" + std::to_string(p.fait);
  struct Cas {
    const char* nom;
    std::string q;  // as sent, percent-encoded
    // A set, because this table checks which passages are found and not their order.
    std::set<std::string> attendus;
  };
  // "dr" finds nothing because two letters must match a whole word, while "dra" also reaches
  // "dragonnier" and "dragons". In "le la" there are only stop words, so they are kept and must
  // all be present, which is true of one idea alone. The ten fillers a1 to a10 use up the word
  // limit, so "dragonnier", the eleventh, is dropped and even the loose pass finds nothing.
  const Cas cas[] = {
      {"mot rare", "%C3%A9carlate", {idee(p.ecarlate)}},
      {"mot rare sans accent ni casse", "ECARLATE", {idee(p.ecarlate)}},
      {"deux lettres: mot entier seulement", "dr", {}},
      {"trois lettres: préfixe", "dra", {idee(p.ecarlate), idee(p.dragonnier), fait}},
      {"mots vides retirés", "Le%20ch%C3%A2teau%20de%20Rin", {idee(p.chateau)}},
      {"seulement des mots vides, tous ensemble", "le%20la", {idee(p.ecarlate)}},
      {"dix mots jamais ensemble: la passe large",
       "dragon%20montagne%20dragonnier%20voler%20chateau%20brule%20deteste%20apprend%20dort%20feu",
       {idee(p.ecarlate), idee(p.dragonnier), idee(p.chateau), fait}},
      {"onzième mot ignoré", "a1%20a2%20a3%20a4%20a5%20a6%20a7%20a8%20a9%20a10%20dragonnier", {}},
      {"guillemets et étoile", "%22dragonnier%22*", {idee(p.dragonnier)}},
      {"NEAR ouvert", "NEAR(dragonnier", {idee(p.dragonnier)}},
      {"moins, deux-points, chapeau", "-dragonnier%20titre:%20%5Edragonnier", {idee(p.dragonnier)}},
      {"opérateurs en mots", "dragonnier%20AND%20OR%20NOT", {idee(p.dragonnier)}},
      {"parenthèse seule", "(", {}},
      {"jamais les propositions, les refus ni un autre projet", "zorglub", {}},
      {"fiche", "rin", {"fiche", fait, idee(p.chateau)}},
      // No-break spaces part words as ordinary ones do, in the text and in the query.
      {"texte aux espaces insécables", "ph%C3%A9nix%20il%20rena%C3%AEt", {idee(p.phenix)}},
      {"requête aux espaces insécables", "ch%C3%A2teau%C2%A0de%E2%80%AFRin", {idee(p.chateau)}},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    const auto j = p.chercher(c.q);
    const auto v = trouves(j);
    EXPECT_EQ(std::set<std::string>(v.begin(), v.end()), c.attendus);
    // Building the set above hides repeats. Comparing the sizes brings them out.
    EXPECT_EQ(v.size(), c.attendus.size());
  }
}

TEST(RechercheHttp, PassagesDecrits) {
  ProjetCherche p;
  const auto ms = std::to_string(p.m);
  const auto j = p.chercher("rin");
  // The sheet's name is a title, weighted four times: it comes first.
  ASSERT_EQ(j["trouves"].size(), 3u);
  // The characters \x02 and \x03 surround the matched word in the extract. A sheet has a link but
  // no target inside the page, hence the null.
  EXPECT_EQ(j["trouves"][0], (json::Json{{"genre", "fiche"},
                                         {"origine", "fiche Rin"},
                                         {"extrait", "\x02Rin\x03"},
                                         {"aller", "#/m/" + ms + "/fiche/" + std::to_string(p.rin)},
                                         {"cible", nullptr}}));
  for (const auto& t : j["trouves"]) {
    // The loop picks the fact out by its kind, so nothing is assumed about the order after the
    // first passage.
    if (t["genre"] != "fait") continue;
    EXPECT_EQ(t["origine"], "Bible, Monde, d'après chapitre 12");
    EXPECT_EQ(t["aller"], "#/m/" + ms + "/bible");
  }
  const auto corps = p.e.get("/api/mangas/" + ms + "/cherche?q=rin").corps;
  EXPECT_NE(corps.find(R"("extrait":"\u0002Rin\u0003")"), std::string::npos) << corps;
  EXPECT_TRUE(corps.starts_with(R"({"trouves":[{"genre":"fiche","origine":)"));
  // The time must stay a decimal number even when it is zero, written 0.0 and not 0.
  EXPECT_TRUE(j["ms"].is_number_float());
  EXPECT_GE(j["ms"].get<double>(), 0.0);
}

TEST(RechercheHttp, VideAbsentRefusEtPlafond) {
  ProjetCherche p;
  const auto base = "/api/mangas/" + std::to_string(p.m) + "/cherche";
  // No parameter, an empty one, blanks, punctuation alone and an unknown name all leave no word to
  // search. The time is then exactly 0.0, which allows a comparison of the whole body.
  for (const std::string suite : {"", "?q=", "?q=%20%20", "?q=!%3F...", "?autre=dragon"}) {
    SCOPED_TRACE(suite);
    EXPECT_EQ(p.e.get(base + suite).corps, R"({"trouves":[],"ms":0.0})");
  }
  // The project is checked even when there is nothing to search for.
  test::attendre_erreur(p.e.get("/api/mangas/404/cherche"), 404, "introuvable", "Cet élément n'existe pas ou plus.");
  test::attendre_refus_texte(p.e.get(base + "?q=a&q=b"), 400);
  test::attendre_refus_texte(p.e.get("/api/mangas/x/cherche?q=a"), 400);

  // Makes 70 matching ideas in one statement, ten more than the cap. They are found with no
  // further step, so the index follows plain inserts into the table.
  p.e.b.sql(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 70) "
      "INSERT INTO idee (manga_id, texte, origine, statut, valide_par_auteur) "
      "SELECT " +
      std::to_string(p.m) + ", 'La foule numéro ' || i, 'auteur', 'brouillon', 1 FROM n");
  EXPECT_EQ(p.chercher("foule")["trouves"].size(), 60u);
  // A hit whose element is gone is left out, not a failure.
  p.e.b.sql("DELETE FROM idee WHERE id = " + std::to_string(p.dragonnier));
  p.e.b.sql("INSERT INTO cherche (rowid, titre, texte, manga_id) VALUES (" + std::to_string(p.dragonnier * 16 + 1) +
            ", '', 'dragonnier fantôme', " + std::to_string(p.m) + ")");
  EXPECT_TRUE(p.chercher("dragonnier")["trouves"].empty());
}
