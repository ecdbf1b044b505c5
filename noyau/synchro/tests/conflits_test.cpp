// Kept texts and unique-key clashes: which texts are worth an idea, how a row finds its manga,
// and a clash cleared on a partial index without touching rows outside it.
#include <gtest/gtest.h>

#include "noyau/synchro/conflits.hpp"
#include "noyau/synchro/releve.hpp"
#include "noyau/synchro/tests/outils_synchro.hpp"

namespace zarn::synchro {
namespace {

ColonnesChangement m(const std::string& j) {
  ColonnesChangement r;
  const json::Json lu = json::lire(j).value();
  for (const auto& [k, v] : lu.items()) r.emplace(k, v);
  return r;
}

TEST(TextesAGarder, Regles) {
  const std::string q40(40, 'q'), q39(39, 'q');
  const std::string e40 = [] {
    std::string s;
    for (int i = 0; i < 40; ++i) s += "é";
    return s;
  }();
  struct Cas {
    const char* nom;
    std::string perdante, gagnante, table;
    std::vector<std::string> attendu;
  };
  const Cas cas[] = {
      {"40 caractères", R"({"texte":")" + q40 + "\"}", "{}", "idee", {q40}},
      {"39 caractères", R"({"texte":")" + q39 + "\"}", "{}", "idee", {}},
      {"40 caractères de deux octets", R"({"texte":")" + e40 + "\"}", "{}", "idee", {e40}},
      {"un saut de ligne", R"({"titre":"a\nb"})", "{}", "arc", {"a\nb"}},
      {"même texte gagnant", R"({"texte":")" + q40 + "\"}", R"({"texte":")" + q40 + "\"}", "idee", {}},
      {"gagnant d'un autre type", R"({"texte":")" + q40 + "\"}", R"({"texte":4})", "idee", {q40}},
      {"pas un texte", R"({"texte":12})", "{}", "idee", {}},
      {"colonne hors liste", R"({"cree_le":")" + q40 + "\"}", "{}", "idee", {}},
      {"réponse courte de campagne", R"({"texte":"oui"})", "{}", "campagne_reponse", {"oui"}},
      {"réponse blanche de l'atelier", R"({"texte":" \t\u00a0"})", "{}", "atelier_reponse_genre", {}},
      {"ordre de la liste", R"({"nom":"x\n","texte":"y\n","resume":"z\n"})", "{}", "fiche", {"y\n", "z\n", "x\n"}},
  };
  for (const auto& cas_ : cas)
    EXPECT_EQ(textes_a_garder(m(cas_.perdante), m(cas_.gagnante), cas_.table), cas_.attendu) << cas_.nom;
}

struct Conflits : test::BaseSynchro {
  CacheDescriptions cache;
  std::vector<TexteGarde> gardes;
  const Hlc entrant{1000, 0, "bbbbbbbbbbbbbbbb"};
  void SetUp() override {
    BaseSynchro::SetUp();
    c->exec("INSERT INTO manga (id, titre) VALUES (2, 'Autre')");
    c->exec("INSERT INTO arc (id, manga_id, rang, titre) VALUES (1, 1, 1, 'Un'), (2, 1, 2, 'Deux'), (3, 2, 1, 'A')");
    c->exec("INSERT INTO chapitre (id, arc_id, rang, titre) VALUES (1, 1, 1, 'C')");
    c->exec("INSERT INTO fiche (id, manga_id, genre, nom) VALUES (1, 1, 'personnage', 'Aki')");
    ASSERT_TRUE(relever_changements(*c));
    // Every local row last changed at 500, before the incoming clock.
    c->exec("UPDATE synchro_ligne SET hlc = '0000000000000500-000000-a'");
    c->exec("UPDATE synchro_pause SET actif = 1");
  }
  Unicite resoudre(const std::string& table, std::optional<std::int64_t> rowid, ValeursLigne v, const Hlc& h) {
    auto r = resoudre_unicite(*c, cache, table, rowid, v, h, gardes);
    if (!r) throw std::runtime_error(debug_erreur(r.error()));
    return *r;
  }
  std::vector<std::string> textes_gardes() const {
    std::vector<std::string> v;
    for (const auto& g : gardes) v.push_back(g.texte);
    return v;
  }
};

TEST_F(Conflits, MangaDeLigne) {
  struct Cas {
    std::string table;
    std::int64_t rowid;
    std::optional<std::int64_t> manga;
  };
  const Cas cas[] = {{"manga", 2, 2},
                     {"arc", 3, 2},
                     {"chapitre", 1, 1},
                     {"chapitre", 99, std::nullopt},
                     {"agent_fil", 1, std::nullopt}};
  for (const auto& cas_ : cas)
    EXPECT_EQ(*manga_de_ligne(*c, cache, cas_.table, cas_.rowid), cas_.manga) << cas_.table << cas_.rowid;
  // Too deep: the walk stops after five steps.
  EXPECT_EQ(*manga_de_ligne(*c, cache, "chapitre", 1, 4), std::nullopt);
  EXPECT_EQ(*manga_de_ligne(*c, cache, "chapitre", 1, 3), 1);
}

TEST_F(Conflits, SeanceOuverteSeulementContreLaSeanceOuverte) {
  c->exec(
      "INSERT INTO seance (id, manga_id, etat) VALUES (1, 1, 'fermee'), (2, 1, 'fermee'), (3, 1, 'ouverte'), "
      "(4, 2, 'ouverte')");
  c->exec("UPDATE synchro_ligne SET hlc = '0000000000000500-000000-a'");
  const std::string ouverte = uuid("seance", 3);
  // A closed session from elsewhere clashes with nothing; an open one only with this manga's open one.
  EXPECT_EQ(resoudre("seance", std::nullopt, {{"etat", std::string("fermee")}, {"manga_id", std::int64_t{1}}}, entrant),
            Unicite::SansConflit);
  EXPECT_EQ(
      resoudre("seance", std::nullopt, {{"etat", std::string("ouverte")}, {"manga_id", std::int64_t{1}}}, entrant),
      Unicite::Liberee);
  EXPECT_EQ(test::colonne(*c, "SELECT id FROM seance ORDER BY id"), (std::vector<std::string>{"1", "2", "4"}));
  // Its deletion goes out just after its own clock, under no device, its line buried clean at that
  // clock: any later change of it still wins, and every device that settles the same clash gives
  // the same deletion. The closed sessions are untouched.
  const std::string juste_apres_500 = "0000000000000500-000001-";
  EXPECT_EQ(journal("uuid = '" + ouverte + "' AND envoye = 0"),
            (std::vector<Changement>{{"seance", ouverte, juste_apres_500, true, {}}}));
  EXPECT_EQ(
      t("SELECT ifnull(rowid_local, '-') || efface || sale || hlc FROM synchro_ligne WHERE uuid = '" + ouverte + "'"),
      "-10" + juste_apres_500);
  EXPECT_EQ(n("SELECT count(*) FROM synchro_ligne WHERE sale = 1"), 0);
  // An open session where the manga's open one is newer: the incoming row must wait, nothing changes.
  c->exec("UPDATE synchro_ligne SET hlc = '0000000000002000-000000-a' WHERE table_nom = 'seance'");
  EXPECT_EQ(
      resoudre("seance", std::nullopt, {{"etat", std::string("ouverte")}, {"manga_id", std::int64_t{2}}}, entrant),
      Unicite::TenueParPlusRecente);
  EXPECT_EQ(n("SELECT count(*) FROM seance"), 3);
}

TEST_F(Conflits, ResumeDArcSansToucherAuxAutres) {
  const std::string long_texte = "Résumé de l''arc : Aki part, perd son sabre et revient changé.";
  c->exec("INSERT INTO resume (id, manga_id, arc_id, texte) VALUES (1, 1, 1, '" + long_texte +
          "'), "
          "(2, 1, 2, 'Autre arc')");
  c->exec("INSERT INTO resume (id, manga_id, fiche_id, texte) VALUES (3, 1, 1, 'Fiche')");
  c->exec("UPDATE synchro_ligne SET hlc = '0000000000000500-000000-a'");
  const std::string resume_1 = uuid("resume", 1);
  // The incoming arc summary has fiche_id NULL: the fiche key never matches on it.
  EXPECT_EQ(resoudre("resume", std::nullopt,
                     {{"arc_id", std::int64_t{1}},
                      {"fiche_id", std::monostate{}},
                      {"manga_id", std::int64_t{1}},
                      {"texte", std::string("Nouveau")}},
                     entrant),
            Unicite::Liberee);
  EXPECT_EQ(test::colonne(*c, "SELECT id FROM resume ORDER BY id"), (std::vector<std::string>{"2", "3"}));
  // The idea keeping the deleted summary's text is named after that version and column.
  EXPECT_EQ(
      gardes,
      (std::vector<TexteGarde>{{1,
                                "Version de l'autre appareil (resume) : Résumé de l'arc : Aki part, perd son sabre et "
                                "revient changé.",
                                uuid_garde("resume", {resume_1, "0000000000000500-000000-a"}, "texte")}}));
  // A failed check with no clashing row: nothing deleted.
  gardes.clear();
  EXPECT_EQ(resoudre("resume", std::nullopt, {{"manga_id", std::int64_t{1}}, {"texte", std::string(" ")}}, entrant),
            Unicite::SansConflit);
  EXPECT_EQ(n("SELECT count(*) FROM resume"), 2);
}

TEST_F(Conflits, LesEnfantsEnCascadeGardentLeursTextes) {
  // manga_profil is keyed by its manga (a reference): a received profile for manga 1 clashes with
  // the local one; a profile has no children, so take the arc instead through its own key.
  const std::string long_titre = "Chapitre où tout bascule\npour Aki et les siens";
  c->exec("UPDATE chapitre SET titre = '" + long_titre + "' WHERE id = 1");
  c->exec("UPDATE synchro_ligne SET hlc = '0000000000000500-000000-a'");
  // An arc received with the local arc 1's rowid alias is impossible (the id never travels), so
  // clear arc 1 through manga_profil's mechanism: a unique key made of a reference alone.
  c->exec("INSERT INTO manga_profil (manga_id) VALUES (1)");
  c->exec("UPDATE synchro_ligne SET hlc = '0000000000000500-000000-a'");
  EXPECT_EQ(resoudre("manga_profil", std::nullopt, {{"manga_id", std::int64_t{1}}}, entrant), Unicite::Liberee);
  EXPECT_EQ(n("SELECT count(*) FROM manga_profil"), 0);
  // Deleting an arc takes its chapters: their texts are kept before.
  gardes.clear();
  c->exec("CREATE UNIQUE INDEX essai_arc_titre ON arc (manga_id, titre)");
  cache.clear();
  EXPECT_EQ(resoudre("arc", std::nullopt,
                     {{"manga_id", std::int64_t{1}}, {"rang", std::int64_t{1}}, {"titre", std::string("Un")}}, entrant),
            Unicite::Liberee);
  EXPECT_EQ(n("SELECT count(*) FROM chapitre"), 0);
  EXPECT_EQ(textes_gardes(), (std::vector<std::string>{"Version de l'autre appareil (chapitre) : " + long_titre}));
}

}  // namespace
}  // namespace zarn::synchro
