// The workshop's settings and the genre answers through the real server.
#include <gtest/gtest.h>

#include "serveur/atelier/tests/atelier_outils.hpp"

namespace zarn {
namespace {

using test::lire_json;

// Posts settings and genre answers, then checks both the stored row and the page sent back. The
// settings test takes a new database for each case, posts the body with the version just read,
// then posts it again to show that the row settles. The genre test keeps one database throughout,
// so its later counts depend on the earlier writes. Each refusal table is followed by a row count,
// which shows that the refused requests stored nothing.
TEST(ReglageHttp, GenreFormatEtPublic) {
  struct Cas {
    const char* nom;
    std::string profil;  // an existing row (genre_recit, format, genre, parcours_fait), or none
    std::string corps;
    std::string ligne;  // genre_recit|format|genre|parcours_fait afterwards
    std::string genre_etat;
  };
  // One "genre" field feeds two columns. A public such as shojo goes to genre and empties
  // genre_recit, while a story genre such as horreur goes to genre_recit and leaves the public
  // alone. With genre_recit empty, the page derives its genre from the public: a stored josei is
  // shown as shojo. A body sent as a list is read by position, genre then format.
  const std::vector<Cas> cas{
      {"création du profil", "", R"({"genre":"polar","format":"roman"})", "polar|roman|<NULL>|0", "polar"},
      {"un public remplace le public", "'x', 'manga', 'seinen', 1", R"({"genre":"shojo","format":"manga"})",
       "|manga|shojo|1", "shojo"},
      {"un genre laisse le public", "'', 'manga', 'seinen', 1", R"({"genre":"horreur","format":"manga"})",
       "horreur|manga|seinen|1", "horreur"},
      {"genre vide : celui du public", "'polar', 'roman', 'josei', 1", R"({"format":"scenario","genre":""})",
       "|scenario|josei|1", "shojo"},
      {"sf en liste", "", R"(["sf","manga"])", "sf|manga|<NULL>|0", "sf"},
      {"thriller, clé ignorée", "", R"({"genre":"thriller","format":"manga","autre":3})", "thriller|manga|<NULL>|0",
       "thriller"},
  };
  for (const auto& c : cas) {
    // A new database per case keeps manga_profil to one row at most, so the queries below need no
    // WHERE clause and the insert can name project 1 outright.
    test::ServeurScenes e;
    const auto m = e.b.manga("M");
    // With no starting row, the post itself has to create the profile. Its public is then NULL,
    // printed <NULL>, which the expected lines keep distinct from an emptied column, printed as
    // nothing.
    if (!c.profil.empty())
      e.b.sql("INSERT INTO manga_profil (manga_id, genre_recit, format, genre, parcours_fait) VALUES (1, " + c.profil +
              ")");
    // Tells avec_version_lue which part of the page holds the version. Both posts call it anew,
    // since the first save may have changed the version.
    const auto reglage = [](const json::Json& page) { return page["reglage"]; };
    auto r =
        e.post("/api/mangas/" + std::to_string(m) + "/atelier/reglage", test::avec_version_lue(e, m, c.corps, reglage));
    ASSERT_EQ(r.statut, 200) << c.nom << r.corps;
    EXPECT_EQ(e.b.ligne("SELECT genre_recit, format, genre, parcours_fait FROM manga_profil"), c.ligne) << c.nom;
    EXPECT_EQ(lire_json(r.corps)["reglage"]["genre"], c.genre_etat) << c.nom;
    // The same body again leaves the row as it is.
    e.post("/api/mangas/" + std::to_string(m) + "/atelier/reglage", test::avec_version_lue(e, m, c.corps, reglage));
    EXPECT_EQ(e.b.ligne("SELECT genre_recit, format, genre, parcours_fait FROM manga_profil"), c.ligne) << c.nom;
  }
}

TEST(ReglageHttp, Refus) {
  test::ServeurScenes e;
  e.b.manga("M");
  const std::string cible = "/api/mangas/1/atelier/reglage";
  // The order of checks shows in the answers. A body that does not decode is refused before the
  // project is looked up, so "Manga" on project 9 gives 422. A body that decodes meets the project
  // check first, so an unknown genre on project 9 gives 404. Genres are compared exactly, without
  // trimming or change of case, and josei is refused here although the column can hold it.
  const std::vector<test::CasRefus> cas{
      {"capitale", "POST", cible, R"({"genre":"Polar","format":"manga","version":"v"})", 422, "Genre inconnu."},
      {"espace", "POST", cible, R"({"genre":" polar","format":"manga","version":"v"})", 422, "Genre inconnu."},
      {"kodomo", "POST", cible, R"({"genre":"kodomo","format":"manga","version":"v"})", 422, "Genre inconnu."},
      {"josei", "POST", cible, R"({"genre":"josei","format":"manga","version":"v"})", 422, "Genre inconnu."},
      {"projet d'abord", "POST", "/api/mangas/9/atelier/reglage",
       R"({"genre":"inconnu","format":"manga","version":"v"})", 404, "Cet élément n'existe pas ou plus."},
      {"format en capitale", "POST", "/api/mangas/9/atelier/reglage", R"({"genre":"polar","format":"Manga"})", 422,
       "Failed to deserialize the JSON body"},
      {"sans format", "POST", cible, R"({"genre":"polar"})", 422, "Failed to deserialize the JSON body"},
      {"pas du JSON", "POST", cible, "{", 400, ""},
  };
  test::verifier_refus(e, cas);
  EXPECT_EQ(e.b.nombre_profils(), 0);
}

TEST(GenreHttp, RepondreEtEffacer) {
  test::ServeurScenes e;
  // The first project of a new database gets id 1, which the paths below write out.
  e.b.manga("M");
  const std::string cible = "/api/mangas/1/atelier/genre";
  auto r = e.post(cible, R"({"genre":"polar","question":0,"texte":" \n Qui ment ?\t"})");
  ASSERT_EQ(r.statut, 200) << r.corps;
  // Each answer is a list of genre, question and text. The newline and tab around the text are
  // gone, so trimming covers more than spaces.
  EXPECT_EQ(lire_json(r.corps)["reponses_genre"], lire_json(R"([["polar",0,"Qui ment ?"]])"));
  e.post(cible, R"({"genre":"polar","question":0,"texte":"Le maire"})");
  // Genre and question together identify an answer: the second post replaces the first, and one
  // row remains.
  EXPECT_EQ(e.b.ligne("SELECT count(*), group_concat(texte) FROM atelier_reponse_genre"), "1|Le maire");

  // 5000 characters keep 4000; 4000 multi-byte characters stay whole.
  std::string multi;
  // Each "é" takes two bytes in UTF-8, so this text is 8000 bytes long. It would come back cut if
  // the limit of 4000 counted bytes.
  for (int i = 0; i < 4000; ++i) multi += "é";
  e.post(cible, json::ecrire(json::Json{{"genre", "sf"}, {"question", 1}, {"texte", std::string(5000, 'a')}}));
  // Sent as a list, so the values are read by position: genre, question, text.
  e.post(cible, json::ecrire(json::Json::array({"thriller", 2, multi})));
  // SQL length() counts characters for text, the same unit as the limit.
  EXPECT_EQ(e.b.entier("SELECT length(texte) FROM atelier_reponse_genre WHERE genre = 'sf'"), 4000);
  EXPECT_EQ(e.b.ligne("SELECT texte FROM atelier_reponse_genre WHERE genre = 'thriller'"), multi);

  // Blank clears; clearing what is not there still answers the page.
  EXPECT_EQ(e.post(cible, R"({"genre":"polar","question":0,"texte":"  "})").statut, 200);
  EXPECT_EQ(e.post(cible, R"({"genre":"polar","question":2,"texte":""})").statut, 200);
  // Both blank posts name polar, so the sf and thriller rows are still there and count in the
  // final total.
  EXPECT_EQ(e.b.entier("SELECT count(*) FROM atelier_reponse_genre WHERE genre = 'polar'"), 0);

  // Changing the workshop genre keeps the answers of every genre.
  e.post(cible, R"({"genre":"polar","question":1,"texte":"gardée"})");
  e.post("/api/mangas/1/atelier/reglage",
         test::avec_version_lue(e, 1, R"({"genre":"romance","format":"manga"})",
                                [](const json::Json& page) { return page["reglage"]; }));
  EXPECT_EQ(e.b.entier("SELECT count(*) FROM atelier_reponse_genre WHERE genre = 'polar'"), 1);

  const std::string introuvable = "Cet élément n'existe pas ou plus.";
  // Questions run from 0 to 2, so 3 is a well-formed number that names nothing and gives 404. -1
  // and 1.5 do not fit the field's type and fail earlier, while the body is decoded, with 422.
  const std::vector<test::CasRefus> cas{
      {"question 3", "POST", cible, R"({"genre":"polar","question":3,"texte":"x"})", 404, introuvable},
      {"genre vide", "POST", cible, R"({"genre":"","question":0,"texte":"x"})", 404, introuvable},
      {"capitale", "POST", cible, R"({"genre":"Polar","question":0,"texte":"x"})", 404, introuvable},
      {"kodomo", "POST", cible, R"({"genre":"kodomo","question":0,"texte":"x"})", 404, introuvable},
      {"projet d'abord", "POST", "/api/mangas/9/atelier/genre", R"({"genre":"x","question":7,"texte":"x"})", 404,
       introuvable},
      {"question négative", "POST", cible, R"({"genre":"polar","question":-1,"texte":"x"})", 422,
       "Failed to deserialize the JSON body"},
      {"question fractionnaire", "POST", cible, R"({"genre":"polar","question":1.5,"texte":"x"})", 422,
       "Failed to deserialize the JSON body"},
      {"sans texte", "POST", cible, R"({"genre":"polar","question":1})", 422, "Failed to deserialize the JSON body"},
  };
  test::verifier_refus(e, cas);
  // The three rows are the sf and thriller answers and the polar one kept across the change of
  // genre.
  EXPECT_EQ(e.b.entier("SELECT count(*) FROM atelier_reponse_genre"), 3);
}

}  // namespace
}  // namespace zarn
