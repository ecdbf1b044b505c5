// The campaign state derived from the stored rows of a real database.
#include "serveur/campagne/etat.hpp"

#include <gtest/gtest.h>

#include "serveur/scenes/tests/scenes_outils.hpp"
#include "types/jour.hpp"

namespace zarn {
namespace {

using test::BaseScenes;

// Each test builds one of these: it creates manga "M", writes raw rows with the helpers, then
// derives the state with etat(). The rows go in by plain SQL, past the checks of the write
// functions, so a test can store what those functions would refuse or clean up.
struct Campagne : BaseScenes {
  std::int64_t m = manga("M");

  // Without an id the state is that of manga m; a test passes another id to reach the
  // missing-manga path. The Resultat is returned unopened so that refusals can be compared too.
  Resultat<EtatCampagne> etat(const std::string& jour = "2024-01-11", std::optional<std::int64_t> id = {}) const {
    return avec_base(base, [&](Connexion& c) { return charger_etat_campagne(c, id.value_or(m), jour); });
  }
  // Searches every world, so a test names a mission by its key and not by its position. The
  // reference points into e, which must outlive it. An unknown key throws and fails the test,
  // rather than letting a default mission be compared.
  const EtatMission& mission(const EtatCampagne& e, std::string_view cle) const {
    for (const auto& monde : e.mondes)
      for (const auto& mi : monde.missions)
        if (mi.cle == cle) return mi;
    throw std::runtime_error("mission absente");
  }
  // The default day is ten days before the default day of etat(), so a mark set without a day is
  // not counted among that day's missions. The values are pasted into the SQL, so they must hold
  // no single quote.
  void marque(const std::string& mission, const std::string& etat, const std::string& jour = "2024-01-01") const {
    sql("INSERT INTO campagne_mission (manga_id, mission, etat, jour) VALUES (" + std::to_string(m) + ", '" + mission +
        "', '" + etat + "', '" + jour + "')");
  }
  // Stores the text exactly as given and sets no mark. This is how a blank answer can exist as a
  // row, and why a mission completed here is done by derivation from its answers alone. A single
  // quote in the text would break the statement.
  void reponse(const std::string& mission, int question, const std::string& texte) const {
    sql("INSERT INTO campagne_reponse (manga_id, mission, question, texte) VALUES (" + std::to_string(m) + ", '" +
        mission + "', " + std::to_string(question) + ", '" + texte + "')");
  }
  // Adds n sheets of one genre named F0 to F(n-1), to push a counted mission below, onto or past
  // its target.
  void fiches(const std::string& genre, int n) const {
    for (int i = 0; i < n; ++i)
      sql("INSERT INTO fiche (manga_id, genre, nom) VALUES (" + std::to_string(m) + ", '" + genre + "', 'F" +
          std::to_string(i) + "')");
  }
};

// Compares the serialised text, not parsed values, so key order, nulls and empty lists are fixed
// as well. A question mission has one empty string per question and a null compte; a counted one
// has no reponses and a pair such as [0,3], reached then target. The six worlds hold 4, 7, 5, 5, 5
// and 4 missions, so adding one or adding a question changes this text. The cuts between the
// literals fall anywhere, even inside a key, and mean nothing.
TEST(EtatCampagne, NouveauMangaOctetPourOctet) {
  Campagne b;
  auto e = b.etat();
  ASSERT_TRUE(e) << debug_erreur(e.error());
  EXPECT_EQ(
      json::ecrire(json::JsonOrdonne(*e)),

      R"({"mondes":[{"numero":1,"ouvert":true,"faites":0,"total":4,"missions":[{"cle":"premisse.phrase","etat":"a_faire)"
      R"(","reponses":["","",""],"compte":null,"par_l_ancien":false},{"cle":"premisse.unique","etat":"a_faire","reponse)"
      R"(s":["",""],"compte":null,"par_l_ancien":false},{"cle":"premisse.conflit","etat":"a_faire","reponses":["","","")"
      R"(],"compte":null,"par_l_ancien":false},{"cle":"premisse.changement","etat":"a_faire","reponses":["",""],"compte)"
      R"(":null,"par_l_ancien":false}]},{"numero":2,"ouvert":false,"faites":0,"total":7,"missions":[{"cle":"etapes.faib)"
      R"(lesse","etat":"a_faire","reponses":["","",""],"compte":null,"par_l_ancien":false},{"cle":"etapes.desir","etat")"
      R"(:"a_faire","reponses":["",""],"compte":null,"par_l_ancien":false},{"cle":"etapes.adversaire","etat":"a_faire",)"
      R"("reponses":["","",""],"compte":null,"par_l_ancien":false},{"cle":"etapes.plan","etat":"a_faire","reponses":["")"
      R"(,""],"compte":null,"par_l_ancien":false},{"cle":"etapes.combat","etat":"a_faire","reponses":["",""],"compte":n)"
      R"(ull,"par_l_ancien":false},{"cle":"etapes.revelation","etat":"a_faire","reponses":["",""],"compte":null,"par_l_)"
      R"(ancien":false},{"cle":"etapes.equilibre","etat":"a_faire","reponses":["",""],"compte":null,"par_l_ancien":fals)"
      R"(e}]},{"numero":3,"ouvert":false,"faites":0,"total":5,"missions":[{"cle":"reseau.heros","etat":"a_faire","repon)"
      R"(ses":[],"compte":[0,1],"par_l_ancien":false},{"cle":"reseau.roles","etat":"a_faire","reponses":["","",""],"com)"
      R"(pte":null,"par_l_ancien":false},{"cle":"reseau.miroirs","etat":"a_faire","reponses":["",""],"compte":null,"par)"
      R"(_l_ancien":false},{"cle":"reseau.fiches","etat":"a_faire","reponses":[],"compte":[0,3],"par_l_ancien":false},{)"
      R"("cle":"reseau.liens","etat":"a_faire","reponses":[],"compte":[0,2],"par_l_ancien":false}]},{"numero":4,"ouvert)"
      R"(":false,"faites":0,"total":5,"missions":[{"cle":"moral.valeur","etat":"a_faire","reponses":["",""],"compte":nu)"
      R"(ll,"par_l_ancien":false},{"cle":"moral.choix","etat":"a_faire","reponses":["",""],"compte":null,"par_l_ancien")"
      R"(:false},{"cle":"moral.monde","etat":"a_faire","reponses":["",""],"compte":null,"par_l_ancien":false},{"cle":"m)"
      R"(oral.univers","etat":"a_faire","reponses":[],"compte":[0,1],"par_l_ancien":false},{"cle":"moral.symboles","eta)"
      R"(t":"a_faire","reponses":["",""],"compte":null,"par_l_ancien":false}]},{"numero":5,"ouvert":false,"faites":0,"t)"
      R"(otal":5,"missions":[{"cle":"intrigue.revelations","etat":"a_faire","reponses":["","",""],"compte":null,"par_l_)"
      R"(ancien":false},{"cle":"intrigue.decoupage","etat":"a_faire","reponses":[],"compte":[0,1],"par_l_ancien":false})"
      R"(,{"cle":"intrigue.chapitres","etat":"a_faire","reponses":[],"compte":[0,3],"par_l_ancien":false},{"cle":"intri)"
      R"(gue.scenes","etat":"a_faire","reponses":[],"compte":[0,5],"par_l_ancien":false},{"cle":"intrigue.detail","etat)"
      R"(":"a_faire","reponses":[],"compte":[0,3],"par_l_ancien":false}]},{"numero":6,"ouvert":false,"faites":0,"total")"
      R"(:4,"missions":[{"cle":"ecriture.premiere","etat":"a_faire","reponses":[],"compte":[0,1],"par_l_ancien":false},)"
      R"({"cle":"ecriture.trois","etat":"a_faire","reponses":[],"compte":[0,3],"par_l_ancien":false},{"cle":"ecriture.r)"
      R"(elire","etat":"a_faire","reponses":["","",""],"compte":null,"par_l_ancien":false},{"cle":"ecriture.dialogues",)"
      R"("etat":"a_faire","reponses":["",""],"compte":null,"par_l_ancien":false}]}],"prochaine":"premisse.phrase","jour)"
      R"(":{"but":{"genre":"mots","valeur":200},"mots":0,"missions":0,"atteint":false,"serie":0,"repos_pris":false}})");
}

// Fixes the order of the two checks: the manga is looked up before the day is read. With both
// wrong, the answer is the missing manga.
TEST(EtatCampagne, MangaAbsentAvantLeJour) {
  Campagne b;
  // An empty optional means the day is accepted; otherwise it holds the exact refusal expected for
  // a manga that exists.
  const std::pair<std::string, std::optional<Erreur>> cas[] = {
      {"2024-01-11", std::nullopt},
      {"11/01/2024", Erreur::refuse("Le jour doit s'écrire AAAA-MM-JJ.")},
      {"", Erreur::refuse("Le jour doit s'écrire AAAA-MM-JJ.")},
  };
  for (const auto& [jour, erreur] : cas) {
    auto e = b.etat(jour);
    EXPECT_EQ(e.has_value(), !erreur) << jour;
    if (erreur) {
      EXPECT_EQ(e.error(), *erreur) << jour;
    }
    // Manga 999 was not created here. "11/01/2024" gave a format refusal just above and must now
    // give introuvable, as must the good day.
    auto absent = b.etat(jour, 999);
    ASSERT_FALSE(absent);
    EXPECT_EQ(absent.error(), Erreur::introuvable()) << jour;
  }
}

// Pins when a world opens and which mission comes next. A skipped mission counts like a done one:
// 2 of 4 leave world 2 closed and 3 open it, 4 of 7 leave world 3 closed and 5 open it. The next
// mission is the first one neither done nor skipped in world order, so premisse.changement still
// comes first when world 2 is already open.
TEST(EtatCampagne, OuvertureDesMondesEtProchaine) {
  struct Cas {
    const char* nom;
    std::vector<std::pair<std::string, std::string>> marques;  // mission, etat
    std::vector<bool> ouverts;                                 // worlds 1..6
    std::optional<std::string> prochaine;
  };
  // The last case shows that opening is a chain: world 2 has 5 of its 7 missions done, enough in
  // itself, but world 1 has only 1 of 4. World 2 is therefore closed, world 3 stays closed behind
  // it, and the next mission is back in world 1.
  const Cas cas[] = {
      {"deux sur quatre : fermé",
       {{"premisse.phrase", "faite"}, {"premisse.unique", "passee"}},
       {true, false, false, false, false, false},
       "premisse.conflit"},
      {"trois sur quatre dont une passée : ouvert",
       {{"premisse.phrase", "passee"}, {"premisse.unique", "faite"}, {"premisse.conflit", "faite"}},
       {true, true, false, false, false, false},
       "premisse.changement"},
      {"monde 1 fini : la prochaine dans le monde 2",
       {{"premisse.phrase", "faite"},
        {"premisse.unique", "faite"},
        {"premisse.conflit", "passee"},
        {"premisse.changement", "faite"}},
       {true, true, false, false, false, false},
       "etapes.faiblesse"},
      {"quatre sur sept : monde 3 fermé",
       {{"premisse.phrase", "faite"},
        {"premisse.unique", "faite"},
        {"premisse.conflit", "faite"},
        {"premisse.changement", "faite"},
        {"etapes.faiblesse", "faite"},
        {"etapes.desir", "faite"},
        {"etapes.adversaire", "faite"},
        {"etapes.plan", "faite"}},
       {true, true, false, false, false, false},
       "etapes.combat"},
      {"cinq sur sept : monde 3 ouvert",
       {{"premisse.phrase", "faite"},
        {"premisse.unique", "faite"},
        {"premisse.conflit", "faite"},
        {"premisse.changement", "faite"},
        {"etapes.faiblesse", "faite"},
        {"etapes.desir", "faite"},
        {"etapes.adversaire", "faite"},
        {"etapes.plan", "faite"},
        {"etapes.combat", "passee"}},
       {true, true, true, false, false, false},
       "etapes.revelation"},
      {"un monde fermé ferme les suivants",
       {{"premisse.phrase", "faite"},
        {"etapes.faiblesse", "faite"},
        {"etapes.desir", "faite"},
        {"etapes.adversaire", "faite"},
        {"etapes.plan", "faite"},
        {"etapes.combat", "faite"}},
       {true, false, false, false, false, false},
       "premisse.unique"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    // A new fixture for each case, so that marks do not add up from one case to the next.
    Campagne b;
    for (const auto& [mission, etat] : c.marques) b.marque(mission, etat);
    auto e = b.etat();
    ASSERT_TRUE(e);
    // The index starts at 0 while worlds are numbered from 1, hence the + 1 in the message. Every
    // case must list six values, because ouverts is read without a bounds check.
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(e->mondes[i].ouvert, c.ouverts[i]) << "monde " << i + 1;
    EXPECT_EQ(e->prochaine, c.prochaine);
  }
}

TEST(EtatCampagne, ProchaineAbsenteQuandToutEstFaitOuPasse) {
  Campagne b;
  // Walks the real catalogue, so a mission added later is skipped here too and cannot become the
  // next one. The 4 expected for the last world is written by hand and must follow its size.
  for (const auto& monde : MONDES_CAMPAGNE)
    for (const auto& mission : monde.missions) b.marque(std::string(mission.cle), "passee");
  auto e = b.etat();
  ASSERT_TRUE(e);
  EXPECT_EQ(e->prochaine, std::nullopt);
  // Skipping alone opens the last world, and faites counts its four skipped missions as done.
  EXPECT_EQ(e->mondes[5].ouvert, true);
  EXPECT_EQ(e->mondes[5].faites, 4u);
}

// Derives many missions from one set of rows: answers, a mark, sheets, scenes and the guided path.
// The rows are chosen so that each rule has a near miss beside a success.
TEST(EtatCampagne, EtatDesMissions) {
  Campagne b;
  // Question missions: all answered, or one blank.
  b.reponse("premisse.unique", 0, "Un héros sans ombre");
  b.reponse("premisse.unique", 1, "Parce que");
  b.reponse("premisse.phrase", 0, "a");
  // Spaces alone are not an answer, so premisse.phrase stays to do although all three of its
  // questions have a row.
  b.reponse("premisse.phrase", 1, "   ");
  b.reponse("premisse.phrase", 2, "c");
  // A skipped mission whose rule is met shows as done.
  b.reponse("premisse.conflit", 0, "x");
  b.reponse("premisse.conflit", 1, "y");
  b.reponse("premisse.conflit", 2, "z");
  // The mark says skipped but the three answers are there, and the answers win.
  b.marque("premisse.conflit", "passee");
  // Counted missions.
  b.fiches("personnage", 7);
  // Sheets can exceed a target without showing it: with seven characters, reseau.fiches reads 3 of
  // 3 and reseau.heros 1 of 1.
  b.fiches("univers", 1);
  const auto s1 = b.scene(b.m, "Écrite", 1, "un deux trois");
  // This scene has its 3 words for a goal of 3, so it counts as written. Its changement is a
  // single space, which is blank, so it does not count as detailed.
  b.sql("UPDATE scene SET objectif_mots = 3, but = 'b', conflit = 'c', changement = ' ' WHERE id = " +
        std::to_string(s1));
  const auto s2 = b.scene(b.m, "Trop courte", 2, "un deux");
  // The mirror case: all three fields are filled, so it counts as detailed, but 2 words for a goal
  // of 3 do not make it written.
  b.sql("UPDATE scene SET objectif_mots = 3, but = 'b', conflit = 'c', changement = 'd' WHERE id = " +
        std::to_string(s2));
  const auto s3 = b.scene(b.m, "Objectif nul sans texte", 3);
  // A goal of 0 is not met by a scene without text. The three scenes thus give 3 of 5 for
  // intrigue.scenes, 1 of 3 for intrigue.detail and 1 of 3 for ecriture.trois.
  b.sql("UPDATE scene SET objectif_mots = 0 WHERE id = " + std::to_string(s3));
  // The guided path answers etapes.desir.
  b.sql("INSERT INTO idee (manga_id, texte, origine, statut) VALUES (" + std::to_string(b.m) +
        ", 'i', 'auteur', 'carnet')");
  // last_insert_rowid() is the id of the idea inserted just above, so no other insert may come
  // between the two statements.
  b.sql("INSERT INTO histoire_reponse (manga_id, idee_id, etape) VALUES (" + std::to_string(b.m) +
        ", last_insert_rowid(), 'heros.desir')");

  auto e = b.etat();
  ASSERT_TRUE(e);
  // compte is empty for a question mission and holds reached then target for a counted one. ancien
  // is expected true only where the guided path, and not the mission's own answers, makes it done.
  struct Attendu {
    std::string_view cle;
    EtatDeMission etat;
    std::optional<std::pair<std::uint64_t, std::uint64_t>> compte;
    bool ancien;
  };
  using P = std::pair<std::uint64_t, std::uint64_t>;
  const Attendu attendus[] = {
      {"premisse.phrase", EtatDeMission::AFaire, std::nullopt, false},
      {"premisse.unique", EtatDeMission::Faite, std::nullopt, false},
      {"premisse.conflit", EtatDeMission::Faite, std::nullopt, false},
      {"etapes.desir", EtatDeMission::Faite, std::nullopt, true},
      {"reseau.heros", EtatDeMission::Faite, P{1, 1}, false},
      {"reseau.fiches", EtatDeMission::Faite, P{3, 3}, false},
      {"reseau.liens", EtatDeMission::AFaire, P{0, 2}, false},
      {"moral.univers", EtatDeMission::Faite, P{1, 1}, false},
      {"intrigue.scenes", EtatDeMission::AFaire, P{3, 5}, false},
      {"intrigue.detail", EtatDeMission::AFaire, P{1, 3}, false},
      {"ecriture.premiere", EtatDeMission::Faite, P{1, 1}, false},
      {"ecriture.trois", EtatDeMission::AFaire, P{1, 3}, false},
  };
  for (const auto& a : attendus) {
    const auto& mi = b.mission(*e, a.cle);
    EXPECT_EQ(mi.etat, a.etat) << a.cle;
    EXPECT_EQ(mi.compte, a.compte) << a.cle;
    EXPECT_EQ(mi.par_l_ancien, a.ancien) << a.cle;
  }
  // The blank answer comes back as stored, spaces included: blankness matters to the state, not to
  // the text shown.
  EXPECT_EQ(b.mission(*e, "premisse.phrase").reponses, (std::vector<std::string>{"a", "   ", "c"}));
  // A counted mission has no questions, so its list is empty rather than filled with empty
  // strings.
  EXPECT_TRUE(b.mission(*e, "reseau.fiches").reponses.empty());

  // Once its own rule is met, the guided path no longer carries it.
  b.reponse("etapes.desir", 0, "d");
  // etapes.desir has two questions, so this second answer is the one that meets its own rule. The
  // state stays done and only the source changes.
  b.reponse("etapes.desir", 1, "e");
  auto apres = b.etat();
  EXPECT_EQ(b.mission(*apres, "etapes.desir").etat, EtatDeMission::Faite);
  EXPECT_FALSE(b.mission(*apres, "etapes.desir").par_l_ancien);
}

// Calls the streak calculation alone, with day numbers and no database. It goes back from today:
// today may be missing at no cost, and a missed day is forgiven when the nearest forgiven day
// after it is at least 7 days away. A forgiven day is not counted itself.
TEST(Serie, JoursAtteintsEtJoursPardonnes) {
  struct Cas {
    const char* nom;
    std::vector<int> atteints;  // days of January 2024
    int aujourdhui;
    std::uint32_t serie;
    // Whether a forgiven day is recent. A miss on the 6th seen from the 11th, 5 days back, gives
    // true; a miss on the 3rd, 8 days back, gives false.
    bool repos;
  };
  // With the 10th and the 4th missed, the 10th is forgiven, the 5th to the 9th give 5, and the 4th
  // is only 6 days from the 10th, so the count stops. With the 10th and the 3rd missed, 7 days
  // apart, both are forgiven and all 9 met days count. In {9, 10, 11} the 8th is missing too, but
  // no met day lies before it, so no rest is reported.
  const Cas cas[] = {
      {"jamais", {}, 11, 0, false},
      {"aujourd'hui, hier, avant-hier", {9, 10, 11}, 11, 3, false},
      {"sans aujourd'hui", {9, 10}, 11, 2, false},
      {"du 2 au 10 sauf le 6", {2, 3, 4, 5, 7, 8, 9, 10}, 11, 8, true},
      {"deux manques à 6 jours : arrêt au second", {1, 2, 3, 5, 6, 7, 8, 9}, 11, 5, true},
      {"deux manques à 7 jours : tous deux pardonnés", {1, 2, 4, 5, 6, 7, 8, 9, 11}, 11, 9, true},
      {"pardon loin d'aujourd'hui", {1, 2, 4, 5, 6, 7, 8, 9, 10, 11}, 11, 10, false},
      {"un jour passé : les suivants ignorés", {3, 4, 5, 9, 10}, 5, 3, false},
      {"rien depuis longtemps", {1}, 20, 0, false},
      {"seulement aujourd'hui", {20}, 20, 1, false},
  };
  for (const auto& c : cas) {
    std::set<std::int64_t> jours;
    const std::int64_t premier_janvier = *jour_depuis_date("2024-01-01");
    // Day d of January is d - 1 days after the 1st: 1 gives premier_janvier itself and 11 gives 10
    // days later. Today is shifted in the same way below, or every gap would be off by one.
    for (int d : c.atteints) jours.insert(premier_janvier + d - 1);
    const Serie s = calculer_serie(jours, premier_janvier + c.aujourdhui - 1);
    EXPECT_EQ(s.serie, c.serie) << c.nom;
    EXPECT_EQ(s.repos_pris, c.repos) << c.nom;
  }
}

// Checks the figures of one day and how they depend on the goal in force: first the default of 200
// words, then one mission a day over the same rows.
TEST(EtatCampagne, JourMotsMissionsEtBut) {
  Campagne b;
  const auto m = std::to_string(b.m);
  // The word counts sit around the goal of 200: 250 meets it, 199 misses it by one, and 4294967296
  // is 2^32, one more than an unsigned 32-bit number can hold.
  b.sql("INSERT INTO ecriture_jour (manga_id, jour, mots) VALUES (" + m + ", '2024-01-09', 250), (" + m +
        ", '2024-01-10', 199), (" + m + ", '2024-01-11', 4294967296)");
  b.marque("premisse.phrase", "faite", "2024-01-11");
  b.marque("premisse.unique", "faite", "2024-01-11");
  // A skipped mission is not work done that day. With the mark below dated the day before, only
  // two of the four marks count for the 11th.
  b.marque("premisse.conflit", "passee", "2024-01-11");
  b.marque("premisse.changement", "faite", "2024-01-10");

  // A day followed by a time is accepted and still finds the rows stored under 2024-01-11.
  auto e = b.etat("2024-01-11T08:00");
  ASSERT_TRUE(e);
  EXPECT_EQ(e->jour.mots, 0u);  // beyond 32 bits
  EXPECT_EQ(e->jour.missions, 2u);
  EXPECT_TRUE(e->jour.atteint);  // 4294967296 >= 200
  EXPECT_EQ(e->jour.serie, 2u);  // the 10th (199 words) forgiven, the 9th counted
  EXPECT_EQ(e->jour.repos_pris, true);

  // Past days are judged again by the new goal. The 10th has one mission done and the 11th two, so
  // both now count; the 9th had words but no mission, so the streak ends there with no day
  // forgiven.
  b.sql("INSERT INTO campagne_reglage (manga_id, but_genre, but_valeur) VALUES (" + m + ", 'missions', 1)");
  auto missions = b.etat("2024-01-11");
  EXPECT_EQ(missions->jour.but.genre, GenreBut::Missions);
  EXPECT_EQ(missions->jour.serie, 2u);  // the 10th and the 11th
  EXPECT_FALSE(missions->jour.repos_pris);
}

}  // namespace
}  // namespace zarn
