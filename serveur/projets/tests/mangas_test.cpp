/*
 * Drives the creation and listing of mangas through the HTTP handlers, then reads the tables to
 * see what was really written. A manga comes either from a bare JSON title, without a profile row,
 * or from an object on the "nouveau" route, which stores title and profile together or not at all.
 * The list shows a profile only once its questionnaire is finished. Most replies are compared as
 * exact text, so key order, escaping and nulls are part of what is checked. Refusals and simulated
 * failures are followed by row counts, because the status alone would not reveal a half-written
 * manga.
 */
#include "serveur/projets/mangas.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "serveur/projets/json.hpp"
#include "serveur/projets/profil.hpp"
#include "serveur/projets/tests/projets_outils.hpp"

using namespace zarn;
using test::attendre_erreur;
using test::BaseProjets;
using test::corps_json;
using test::lire_json;
using test::type_contenu;

namespace {

// A profile with no answers still counts as finished once it has been saved. It is compared as
// text, so the keys must stay in the order the server writes them.
constexpr const char* PROFIL_VIDE_FINI =
    R"({"genre":null,"tons":[],"monde":null,"theme":null,"heros":null,"fini":true})";

}  // namespace

TEST(Mangas, ListeVideDansLOrdreDesIdsAvecLeProfilSeulementQuandIlEstFini) {
  BaseProjets b;
  auto vide = b.get("/api/mangas");
  EXPECT_EQ(vide.statut, 200);
  EXPECT_EQ(type_contenu(vide), "application/json");
  EXPECT_EQ(vide.corps, "[]");

  auto a = b.manga("Sans questionnaire");
  auto p = b.manga("Questionnaire en cours");
  // A genre is already stored here, but parcours_fait is 0, so the list must still answer null for
  // the whole profile.
  b.sql("INSERT INTO manga_profil (manga_id, genre, parcours_fait) VALUES (" + std::to_string(p) + ", 'shonen', 0)");
  auto f = b.manga("Fini \"entre guillemets\"");
  // parcours_fait is left out: the row is expected to read as finished, so the test leans on the
  // column's default. The tones are stored as one comma-joined text and come back as an array in
  // the same order.
  b.sql("INSERT INTO manga_profil (manga_id, genre, tons, heros) VALUES (" + std::to_string(f) +
        ", 'seinen', 'sombre,leger', 'anti')");

  auto r = b.get("/api/mangas");
  EXPECT_EQ(r.statut, 200);
  EXPECT_EQ(
      r.corps,
      "[{\"id\":" + std::to_string(a) + ",\"titre\":\"Sans questionnaire\",\"profil\":null}," +
          "{\"id\":" + std::to_string(p) + ",\"titre\":\"Questionnaire en cours\",\"profil\":null}," +
          "{\"id\":" + std::to_string(f) + R"(,"titre":"Fini \"entre guillemets\"","profil":)" +
          R"({"genre":"seinen","tons":["sombre","leger"],"monde":null,"theme":null,"heros":"anti","fini":true}}])");
}

TEST(Mangas, AjoutDepuisUnTitreSeul) {
  const std::string long_titre(100'000, 'x');
  struct Cas {
    const char* nom;
    json::Json corps;
    std::string titre;  // "" when refused
  };
  // Only the ends are trimmed, and the blanks include Unicode ones such as the no-break space, the
  // ideographic space and the line separator. A title made only of them becomes empty and is
  // refused.
  const std::vector<Cas> cas{
      {"simple", "Le Sabre", "Le Sabre"},
      {"blancs ASCII", " \t\r\n Le Sabre \n\t", "Le Sabre"},
      {"blancs Unicode", "\u00a0\u3000\u2028Le Sabre\u2003\u0085", "Le Sabre"},
      {"blancs intérieurs gardés", "  Le   Sabre ", "Le   Sabre"},
      {"sans limite de longueur", "  " + long_titre + "  ", long_titre},
      {"caractères échappés", "Guillemet \" barre \\ et 🌸", "Guillemet \" barre \\ et 🌸"},
      {"vide", "", ""},
      {"blancs seuls", " \t\n\u00a0\u3000", ""},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    // A new database for each case lets the checks below read the manga table without a WHERE and
    // expect zero rows after a refusal.
    BaseProjets b;
    auto r = b.post("/api/mangas", c.corps);
    if (c.titre.empty()) {
      attendre_erreur(r, 422, "refuse", "Le titre est vide.");
      EXPECT_EQ(b.nombre_mangas(), 0);
      continue;
    }
    ASSERT_EQ(r.statut, 200) << r.corps;
    EXPECT_EQ(type_contenu(r), "application/json");
    auto id = b.entier("SELECT max(id) FROM manga");
    // The title goes through the JSON writer here too, so quotes and backslashes are expected in
    // escaped form, while the table must hold them raw.
    EXPECT_EQ(r.corps,
              R"({"id":)" + std::to_string(id) + R"(,"titre":)" + json::ecrire_texte(c.titre) + R"(,"profil":null})");
    EXPECT_EQ(b.ligne("SELECT titre FROM manga"), c.titre);
    EXPECT_EQ(b.nombre_profils(), 0);
  }
}

TEST(Mangas, DeuxCreationsDuMemeTitreFontDeuxMangas) {
  BaseProjets b;
  auto un = corps_json(b.post("/api/mangas", "Jumeaux"));
  // The surrounding blanks are trimmed, so both titles end up identical in the table. Titles are
  // not a key: the second call must create a row instead of returning the first manga.
  auto deux = corps_json(b.post("/api/mangas", " Jumeaux "));
  EXPECT_NE(un["id"], deux["id"]);
  EXPECT_EQ(deux["titre"], "Jumeaux");
  EXPECT_EQ(b.nombre_mangas(), 2);
}

TEST(Mangas, CorpsDUneAutreFormeRefuseEnTexteAvantToutTravail) {
  BaseProjets b;
  // This route takes the title as a bare JSON string, so even an object with a valid "titre" is
  // refused. A body of the wrong shape gets plain text, whereas a value refused by a rule gets a
  // JSON error with a code.
  for (const char* corps : {R"({"titre":"Objet"})", R"(["Liste"])", "12", "null", "true"}) {
    SCOPED_TRACE(corps);
    auto r = b.post("/api/mangas", lire_json(corps));
    EXPECT_EQ(r.statut, 422);
    EXPECT_EQ(type_contenu(r), "text/plain; charset=utf-8");
    EXPECT_FALSE(r.corps.empty());
  }
  // The shape is checked at each depth: the body, the title, the profile, then its fields and the
  // elements of the tones. A null profile is refused, although null is accepted for single answers
  // inside it.
  for (const char* corps :
       {R"("un texte")", "[]", R"({"titre":3})", R"({"profil":null})", R"({"profil":[]})", R"({"profil":{"genre":1}})",
        R"({"profil":{"tons":"epique"}})", R"({"profil":{"tons":[1]}})", R"({"profil":{"fini":"oui"}})"}) {
    SCOPED_TRACE(corps);
    auto r = b.post("/api/mangas/nouveau", lire_json(corps));
    EXPECT_EQ(r.statut, 422);
    EXPECT_EQ(type_contenu(r), "text/plain; charset=utf-8");
  }
  EXPECT_EQ(b.nombre_mangas(), 0);
}

TEST(Mangas, NouveauMangaAvecSonProfil) {
  struct Cas {
    const char* nom;
    const char* corps;
    std::string titre;
    std::string profil;  // the reply's profile object
    std::string ligne;   // genre|tons|monde|theme|heros|parcours_fait as stored
  };
  // With a blank or missing title, one is made from the genre's display label: "shojo" gives "Mon
  // Shōjo sans titre", and no genre gives "Mon manga sans titre". Answers are cleaned before
  // storage: the tones ["sombre","","sombre","mysterieux"] lose the empty and the repeated entry
  // and are stored as "sombre,mysterieux", and a blank world becomes NULL. The "fini" sent by the
  // client is ignored, since saving finishes the questionnaire, and so is the unknown key "autre".
  const std::vector<Cas> cas{
      {"corps vide", "{}", "Mon manga sans titre", PROFIL_VIDE_FINI, "<NULL>|<NULL>|<NULL>|<NULL>|<NULL>|1"},
      {"titre blanc, genre josei", R"({"titre":"  \t","profil":{"genre":"josei"}})", "Mon Josei sans titre",
       R"({"genre":"josei","tons":[],"monde":null,"theme":null,"heros":null,"fini":true})",
       "josei|<NULL>|<NULL>|<NULL>|<NULL>|1"},
      {"libellé accentué", R"({"profil":{"genre":"shojo"}})", "Mon Shōjo sans titre",
       R"({"genre":"shojo","tons":[],"monde":null,"theme":null,"heros":null,"fini":true})",
       "shojo|<NULL>|<NULL>|<NULL>|<NULL>|1"},
      {"genre blanc nettoyé", R"({"profil":{"genre":"  "}})", "Mon manga sans titre", PROFIL_VIDE_FINI,
       "<NULL>|<NULL>|<NULL>|<NULL>|<NULL>|1"},
      {"titre donné et rogné", R"({"titre":" Lames\n","profil":{"genre":"kodomo"}})", "Lames",
       R"({"genre":"kodomo","tons":[],"monde":null,"theme":null,"heros":null,"fini":true})",
       "kodomo|<NULL>|<NULL>|<NULL>|<NULL>|1"},
      {"profil complet nettoyé",
       R"({"titre":"Nuit","profil":{"genre":"seinen","tons":["sombre","","sombre","mysterieux"],"monde":" ","theme":"verite","heros":"brise","fini":false},"autre":1})",
       "Nuit",
       R"({"genre":"seinen","tons":["sombre","mysterieux"],"monde":null,"theme":"verite","heros":"brise","fini":true})",
       "seinen|sombre,mysterieux|<NULL>|verite|brise|1"},
      {"nulls acceptés", R"({"titre":"N","profil":{"genre":null,"monde":null,"theme":null,"heros":null}})", "N",
       PROFIL_VIDE_FINI, "<NULL>|<NULL>|<NULL>|<NULL>|<NULL>|1"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    BaseProjets b;
    auto r = b.post("/api/mangas/nouveau", lire_json(c.corps));
    ASSERT_EQ(r.statut, 200) << r.corps;
    EXPECT_EQ(type_contenu(r), "application/json");
    auto id = b.entier("SELECT max(id) FROM manga");
    EXPECT_EQ(r.corps, R"({"id":)" + std::to_string(id) + R"(,"titre":)" + json::ecrire_texte(c.titre) +
                           R"(,"profil":)" + c.profil + "}");
    EXPECT_EQ(b.ligne("SELECT titre FROM manga"), c.titre);
    EXPECT_EQ(b.ligne("SELECT genre, tons, monde, theme, heros, parcours_fait FROM manga_profil WHERE manga_id = " +
                      std::to_string(id)),
              c.ligne);
    // Nothing before the bar means genre_recit is an empty text; a NULL would read as <NULL>.
    // Creation leaves both columns at these values because the questionnaire has no answer for
    // them.
    EXPECT_EQ(b.ligne("SELECT genre_recit, format FROM manga_profil"), "|manga");
  }
}

TEST(Mangas, NouveauMangaAuProfilRefuseNeLaisseRien) {
  struct Cas {
    const char* corps;
    const char* phrase;
  };
  // The phrases also fix the order of the checks. The genre is reported before the world even when
  // the world comes first in the body, and three unknown tones give the error about their number,
  // not about their names. Known values must match exactly: neither "Kodomo" nor " shonen" is
  // corrected.
  const std::vector<Cas> cas{
      // The title comes from the raw genre, then the same genre is refused: nothing stays.
      {R"({"profil":{"genre":"Kodomo"}})", "Choix inconnu pour le genre."},
      {R"({"titre":"T","profil":{"genre":" shonen"}})", "Choix inconnu pour le genre."},
      {R"({"titre":"T","profil":{"monde":"mars","genre":"lune"}})", "Choix inconnu pour le genre."},
      {R"({"titre":"T","profil":{"monde":"mars"}})", "Choix inconnu pour le monde."},
      {R"({"titre":"T","profil":{"theme":"Reve"}})", "Choix inconnu pour le cœur de l'histoire."},
      {R"({"titre":"T","profil":{"heros":"héros"}})", "Choix inconnu pour le héros."},
      {R"({"titre":"T","profil":{"tons":["epique","sombre","leger"]}})", "2 tons au plus."},
      {R"({"titre":"T","profil":{"tons":["a","b","c"]}})", "2 tons au plus."},
      {R"({"titre":"T","profil":{"tons":["epique"," epique"]}})", "Choix inconnu pour le ton."},
  };
  BaseProjets b;
  // One manga with a profile is there from the start, so the counts below must stay at 1. They
  // would also show a refusal that removed or replaced existing rows.
  auto existant = b.manga("Déjà là");
  b.sql("INSERT INTO manga_profil (manga_id, genre) VALUES (" + std::to_string(existant) + ", 'shonen')");
  // The database is shared by all the cases, so this count must hold after each one: a refused
  // creation may not leave a row in synchro_ligne either.
  const auto journal_avant = b.entier("SELECT count(*) FROM synchro_ligne");
  for (const auto& c : cas) {
    SCOPED_TRACE(c.corps);
    attendre_erreur(b.post("/api/mangas/nouveau", lire_json(c.corps)), 422, "refuse", c.phrase);
    EXPECT_EQ(b.nombre_mangas(), 1);
    EXPECT_EQ(b.nombre_profils(), 1);
    EXPECT_EQ(b.entier("SELECT count(*) FROM synchro_ligne"), journal_avant);
  }
  // The connection is left usable, outside any transaction.
  EXPECT_EQ(b.post("/api/mangas/nouveau", lire_json("{}")).statut, 200);
  // The successful creation just above adds exactly one manga to the existing one, so none of the
  // earlier refusals is written late.
  EXPECT_EQ(b.nombre_mangas(), 2);
}

TEST(Mangas, PanneDeLaBaseApresLaCreationAnnuleToutEnErreurInterne) {
  BaseProjets b;
  // The trigger fails the profile insert, which comes after the manga's own insert. Finding no
  // manga afterwards therefore proves that the first insert was rolled back, not that it was never
  // tried.
  b.sql("CREATE TEMP TRIGGER panne BEFORE INSERT ON manga_profil BEGIN SELECT RAISE(ABORT, 'disque plein'); END");
  auto r = b.post("/api/mangas/nouveau", lire_json(R"({"titre":"Perdu ?"})"));
  attendre_erreur(r, 500, "interne", "Un problème est survenu. Rien n'a été perdu.");
  EXPECT_EQ(b.nombre_mangas(), 0);
  b.sql("DROP TRIGGER panne");
  // With the trigger gone, the same database must accept a creation: the failure may not leave a
  // transaction open behind it.
  EXPECT_EQ(b.post("/api/mangas/nouveau", lire_json(R"({"titre":"Retrouvé"})")).statut, 200);
  EXPECT_EQ(b.nombre_mangas(), 1);
}

TEST(Mangas, CreerMangaSansTransactionPropreNiProfil) {
  BaseProjets b;
  // The import calls it inside its own transaction: it must not open or end one.
  auto r = avec_base(b.base, [](Connexion& c) -> Resultat<MangaLu> {
    TransactionEcriture t(c);
    auto m = creer_manga(c, "\u2003Importé\u2003");
    if (!m) return m;
    // Still being inside the transaction shows that creer_manga did not commit or roll back the
    // caller's work. The manga is then read back before the commit, so the result holds what this
    // same connection sees.
    EXPECT_TRUE(c.dans_transaction());
    auto relu = lire_manga(c, m->id);
    t.valider();
    return relu;
  });
  ASSERT_TRUE(r) << debug_erreur(r.error());
  EXPECT_EQ(r->titre, "Importé");
  EXPECT_FALSE(r->profil.has_value());
  // Called here with no transaction around it. The refusal must come back as an error value that
  // callers can compare.
  auto vide = avec_base(b.base, [](Connexion& c) { return creer_manga(c, " "); });
  ASSERT_FALSE(vide);
  EXPECT_EQ(vide.error(), Erreur::refuse("Le titre est vide."));
}

TEST(Mangas, LaListeSuitLeQuestionnaire) {
  BaseProjets b;
  auto cree = corps_json(b.post("/api/mangas", "Pas encore"));
  const auto id = cree["id"].get<std::int64_t>();
  EXPECT_TRUE(corps_json(b.get("/api/mangas"))[0]["profil"].is_null());
  auto corps = lire_json(R"({"profil":{"tons":["leger"]}})");
  // A save must name the version it was based on, so the profile is read first even though this
  // manga has no profile row yet.
  corps["version"] = corps_json(b.get("/api/mangas/" + std::to_string(id) + "/profil"))["version"];
  ASSERT_EQ(b.post("/api/mangas/" + std::to_string(id) + "/profil", corps).statut, 200);
  EXPECT_EQ(
      b.get("/api/mangas").corps,
      R"([{"id":)" + std::to_string(id) +
          R"(,"titre":"Pas encore","profil":{"genre":null,"tons":["leger"],"monde":null,"theme":null,"heros":null,"fini":true}}])");
}

// Four threads send 25 creations each, numbered from 0 to 99 by f * PAR_FIL + i. The multiples of
// 3 are refused, which makes 34 refusals and 66 creations mixed across the threads. Comparing the
// tables with the number of accepted replies shows that no refused title survives and no accepted
// one is lost.
TEST(Mangas, CreationsConcurrentesToutOuRien) {
  BaseProjets b;
  constexpr int FILS = 4;
  constexpr int PAR_FIL = 25;
  std::atomic<int> acceptees{0};
  std::vector<std::thread> fils;
  // The index f is captured by value because the loop changes it while the threads run. The rest
  // is captured by reference, which holds only because all the threads are joined before those
  // variables go out of scope.
  for (int f = 0; f < FILS; ++f)
    fils.emplace_back([&, f] {
      for (int i = 0; i < PAR_FIL; ++i) {
        // Every third body carries a refused tone: its manga must not stay.
        const bool refuse = (f * PAR_FIL + i) % 3 == 0;
        auto corps = lire_json(refuse ? R"({"titre":"R","profil":{"tons":["rouge"]}})"
                                      : R"({"titre":"A","profil":{"tons":["epique"]}})");
        auto r = b.post("/api/mangas/nouveau", corps);
        if (r.statut == 200) ++acceptees;
        EXPECT_EQ(r.statut, refuse ? 422 : 200);
      }
    });
  for (auto& t : fils) t.join();
  EXPECT_EQ(b.nombre_mangas(), acceptees.load());
  EXPECT_EQ(b.nombre_profils(), acceptees.load());
  EXPECT_EQ(b.entier("SELECT count(*) FROM manga WHERE titre = 'R'"), 0);
  EXPECT_EQ(corps_json(b.get("/api/mangas")).size(), static_cast<std::size_t>(acceptees.load()));
}

TEST(Mangas, LaListeLitChaqueProfilCommeLaLectureDUnManga) {
  BaseProjets b;
  struct Ligne {
    const char* colonnes;  // nullptr: no profile row
    const char* valeurs;
  };
  // These rows are written directly so that they can hold what a save would not store: empty
  // pieces between commas, unknown answers, and tones with spaces around them.
  const std::vector<Ligne> lignes{{nullptr, nullptr},
                                  {"genre, parcours_fait", "'shonen', 0"},
                                  {"tons", "NULL"},
                                  {"tons", "',epique,,sombre,'"},
                                  {"genre, monde, theme, heros, tons", "'x', 'y', 'z', 'w', ' a , b'"}};
  for (std::size_t i = 0; i < lignes.size(); ++i) {
    auto id = b.manga(std::to_string(i));
    if (!lignes[i].colonnes) continue;
    b.sql(std::string("INSERT INTO manga_profil (manga_id, ") + lignes[i].colonnes + ") VALUES (" + std::to_string(id) +
          ", " + lignes[i].valeurs + ")");
  }
  // The expected text is built from the single-manga reader instead of being written by hand. The
  // test therefore does not say how odd values must be read, only that both paths read them alike.
  auto attendu = avec_base(b.base, [](Connexion& c) -> Resultat<std::string> {
    json::JsonOrdonne liste = json::JsonOrdonne::array();
    // The ids can be counted from 1 to 5 because the database is new and the five rows were
    // inserted in order. Adding a row to the table above means raising this bound.
    for (std::int64_t id = 1; id <= 5; ++id) liste.push_back(TRY(lire_manga(c, id)));
    return json::ecrire(liste);
  });
  ASSERT_TRUE(attendu);
  EXPECT_EQ(b.get("/api/mangas").corps, *attendu);
}
