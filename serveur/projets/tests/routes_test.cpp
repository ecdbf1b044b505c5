// The project routes through the real server: guards, extraction refusals and the handlers'
// replies over a loopback socket, on a real database.
#include <gtest/gtest.h>

#include "serveur/fonctionnalites.hpp"
#include "serveur/http/tests/test_commun.hpp"
#include "serveur/projets/tests/projets_outils.hpp"

using namespace zarn;
using test::BaseProjets;
using test::EntetesTest;
using test::lire_json;

namespace {

// Each test builds its own Essai, so it starts on an empty database and a fresh server. The order
// of the members matters: s is initialised from b.etat_serveur(), so b must be declared first, and
// it is then destroyed last, after the server that uses it.
struct Essai {
  BaseProjets b;
  test::ServeurEssai s{routeur_api(b.etat_serveur())};

  test::ReponseTest get(const std::string& cible) const { return s.envoyer(s.requete("GET", cible)); }
  // An empty type sends no Content-Type header at all, which is not the same request as one with a
  // wrong type.
  test::ReponseTest post(const std::string& cible, const std::string& corps,
                         const std::string& type = "application/json") const {
    EntetesTest entetes;
    if (!type.empty()) entetes.emplace_back("Content-Type", type);
    return s.envoyer(s.requete("POST", cible, corps, entetes));
  }
};

// A missing header reads as an empty string, so a comparison fails with a readable message instead
// of dereferencing null.
std::string type_de(const test::ReponseTest& r) {
  const auto* t = r.entete("content-type");
  return t ? *t : std::string();
}

}  // namespace

TEST(ProjetsHttp, CreationEtListe) {
  Essai e;
  auto vide = e.get("/api/mangas");
  EXPECT_EQ(vide.statut, 200);
  EXPECT_EQ(type_de(vide), "application/json");
  EXPECT_EQ(vide.corps, "[]");

  // The body is a bare JSON string, not an object. In the raw literal the \n stays two characters,
  // which JSON decodes to a line break, so the expected title shows spaces and line breaks trimmed
  // at both ends.
  auto simple = e.post("/api/mangas", R"("  Le Sabre\n")");
  EXPECT_EQ(simple.statut, 200);
  EXPECT_EQ(simple.corps, R"({"id":1,"titre":"Le Sabre","profil":null})");

  // A blank title is replaced by one made from the genre: "josei" gives "Mon Josei sans titre".
  // The repeated tone is kept once, the choices left out come back as null, and fini is true
  // although the request never sent it.
  auto avec_profil =
      e.post("/api/mangas/nouveau", R"({"titre":" ","profil":{"genre":"josei","tons":["sombre","sombre"]}})");
  EXPECT_EQ(avec_profil.statut, 200);
  const std::string profil =
      R"({"genre":"josei","tons":["sombre"],"monde":null,"theme":null,"heros":null,"fini":true})";
  EXPECT_EQ(avec_profil.corps, R"({"id":2,"titre":"Mon Josei sans titre","profil":)" + profil + "}");

  // The list is compared as text, so the order of the rows and of the keys inside each row is part
  // of what the page can rely on.
  EXPECT_EQ(e.get("/api/mangas").corps, R"([{"id":1,"titre":"Le Sabre","profil":null},)"
                                        R"({"id":2,"titre":"Mon Josei sans titre","profil":)" +
                                            profil + "}]");
}

TEST(ProjetsHttp, Refus) {
  Essai e;
  // This row takes id 1, so cases aimed at /api/mangas/1 get past the existence check, while id 9
  // stays unknown.
  e.b.manga("Existant");
  struct Cas {
    const char* nom;
    const char* methode;
    const char* cible;
    const char* type;  // "" sends no content type
    const char* corps;
    int statut;
    const char* genre;    // content type of the reply
    const char* message;  // the JSON message, or the start of the plain text
  };
  const std::vector<Cas> cas{
      {"titre blanc", "POST", "/api/mangas", "application/json", R"(" \t\u3000")", 422, "application/json",
       "Le titre est vide."},
      {"profil refusé", "POST", "/api/mangas/nouveau", "application/json", R"({"profil":{"genre":"Kodomo"}})", 422,
       "application/json", "Choix inconnu pour le genre."},
      {"trois tons", "POST", "/api/mangas/1/profil", "application/json",
       R"({"profil":{"tons":["a","b","c"]},"version":"v"})", 422, "application/json", "2 tons au plus."},
      {"manga inconnu avant le profil refusé", "POST", "/api/mangas/9/profil", "application/json",
       R"({"profil":{"theme":"x"},"version":"v"})", 404, "application/json", "Cet élément n'existe pas ou plus."},
      {"profil d'un manga inconnu", "GET", "/api/mangas/9/profil", "", "", 404, "application/json",
       "Cet élément n'existe pas ou plus."},
      {"image inconnue", "GET", "/api/mangas/1/cartes/1/image", "", "", 404, "application/json",
       "Cet élément n'existe pas ou plus."},
      {"sans type JSON", "POST", "/api/mangas", "text/plain", R"("Titre")", 415, "text/plain; charset=utf-8",
       "Expected request with `Content-Type: application/json`"},
      {"JSON mal formé", "POST", "/api/mangas/nouveau", "application/json", R"({"titre":)", 400,
       "text/plain; charset=utf-8", "Failed to parse the request body as JSON"},
      {"clé en double", "POST", "/api/mangas/nouveau", "application/json", R"({"titre":"a","titre":"b"})", 422,
       "text/plain; charset=utf-8",
       "Failed to deserialize the JSON body into the target type: champ « titre » en double"},
      {"objet au lieu du titre", "POST", "/api/mangas", "application/json", R"({"titre":"Objet"})", 422,
       "text/plain; charset=utf-8", "Failed to deserialize the JSON body into the target type"},
      {"tons d'une autre forme", "POST", "/api/mangas/1/profil", "application/json", R"({"profil":{"tons":"epique"}})",
       422, "text/plain; charset=utf-8", "Failed to deserialize the JSON body into the target type"},
      {"chemin non entier avant le corps", "POST", "/api/mangas/un/profil", "application/json", "{", 400,
       "text/plain; charset=utf-8", "Invalid URL"},
      {"entier trop grand", "GET", "/api/mangas/9223372036854775808/profil", "", "", 400, "text/plain; charset=utf-8",
       "Invalid URL"},
      {"carte non entière", "GET", "/api/mangas/1/cartes/x/image", "", "", 400, "text/plain; charset=utf-8",
       "Invalid URL"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    EntetesTest entetes;
    // Tests the first character, so "" leaves the header out.
    if (*c.type) entetes.emplace_back("Content-Type", c.type);
    auto r = e.s.envoyer(e.s.requete(c.methode, c.cible, c.corps, entetes));
    EXPECT_EQ(r.statut, c.statut) << r.corps;
    EXPECT_EQ(type_de(r), c.genre);
    // A JSON message must match whole. Plain text is only compared from its start, as details of
    // the parsing error may follow; rfind with position 0 can match nowhere but at the beginning.
    if (std::string(c.genre) == "application/json")
      EXPECT_EQ(lire_json(r.corps).value("message", ""), c.message);
    else
      EXPECT_EQ(r.corps.rfind(c.message, 0), 0u) << r.corps;
  }
  // Nothing of it was written.
  EXPECT_EQ(e.b.nombre_mangas(), 1);
  EXPECT_EQ(e.b.nombre_profils(), 0);
  EXPECT_EQ(e.b.ligne("SELECT titre FROM manga"), "Existant");
}

TEST(ProjetsHttp, QuestionnaireLuEtEnregistre) {
  Essai e;
  auto id = std::to_string(e.b.manga("Avant"));
  const auto lu = lire_json(e.get("/api/mangas/" + id + "/profil").corps);
  // The version is opaque to the test, so it is copied from the reply into the expected value and
  // everything else is compared. A manga with no saved profile still reads as a complete one: null
  // choices, an empty list of tones and fini false.
  EXPECT_EQ(lu, lire_json(R"({"titre":"Avant","profil":{"genre":null,"tons":[],"monde":null,"theme":null,"heros":null,)"
                          R"("fini":false},"version":)" +
                          lu["version"].dump() + "}"));
  // The version just read goes back with the save. The reply shows the title trimmed and fini
  // turned to true, although the request says false.
  auto r = e.post("/api/mangas/" + id + "/profil",
                  R"({"titre":" Après ","profil":{"genre":"shonen","tons":["sombre","leger"],"fini":false},)"
                  R"("version":)" +
                      lu["version"].dump() + "}");
  EXPECT_EQ(r.statut, 200);
  EXPECT_EQ(type_de(r), "application/json");
  const std::string profil =
      R"({"genre":"shonen","tons":["sombre","leger"],"monde":null,"theme":null,"heros":null,"fini":true})";
  EXPECT_EQ(r.corps, R"({"id":)" + id + R"(,"titre":"Après","profil":)" + profil + "}");
  // Reading again proves that the profile was stored, not merely echoed, and that a save changes
  // the version.
  const auto apres = lire_json(e.get("/api/mangas/" + id + "/profil").corps);
  EXPECT_EQ(apres["profil"], lire_json(profil));
  EXPECT_NE(apres["version"], lu["version"]);
  // The tones share one column, joined by a comma in the order they were sent.
  EXPECT_EQ(e.b.ligne("SELECT tons FROM manga_profil"), "sombre,leger");

  // The version is the current one and the title is valid, so the refusal comes from the profile.
  // Comparing the whole reading with the previous one shows that neither the new title nor a new
  // version slipped in before the refusal.
  auto refus =
      e.post("/api/mangas/" + id + "/profil",
             R"({"titre":"Encore","profil":{"genre":"seinen","heros":"x"},"version":)" + apres["version"].dump() + "}");
  EXPECT_EQ(refus.statut, 422);
  EXPECT_EQ(lire_json(e.get("/api/mangas/" + id + "/profil").corps), apres);
}

TEST(ProjetsHttp, ImageDeCarte) {
  Essai e;
  auto a = e.b.manga("A");
  auto b = e.b.manga("B");
  // The 8 bytes of the PNG signature are followed by 300,000 bytes that run through all 256
  // values, since 31 is odd. The first of them is zero, so code treating the picture as a C string
  // would cut it after the signature.
  std::string png("\x89PNG\r\n\x1a\n", 8);
  for (int i = 0; i < 300'000; ++i) png += static_cast<char>((i * 31) & 0xff);
  // The map is inserted by SQL, with the picture bound as a blob of explicit length.
  auto carte = avec_base(e.b.base, [&](Connexion& c) -> std::int64_t {
    SQLite::Statement st(c,
                         "INSERT INTO carte (manga_id, nom, genre_image, image) VALUES (?1, 'Île', 'image/png', ?2)");
    st.bind(1, a);
    st.bind(2, png.data(), static_cast<int>(png.size()));
    st.exec();
    return c.getLastInsertRowid();
  });
  ASSERT_TRUE(carte);
  auto r = e.get("/api/mangas/" + std::to_string(a) + "/cartes/" + std::to_string(*carte) + "/image");
  EXPECT_EQ(r.statut, 200);
  EXPECT_EQ(type_de(r), "image/png");
  EXPECT_EQ(r.corps.size(), png.size());
  // Compared inside EXPECT_TRUE, a difference does not print 300 KB of binary.
  EXPECT_TRUE(r.corps == png);
  // The map exists but belongs to the other manga, so its id alone must not be enough to get the
  // picture.
  auto ailleurs = e.get("/api/mangas/" + std::to_string(b) + "/cartes/" + std::to_string(*carte) + "/image");
  EXPECT_EQ(ailleurs.statut, 404);
  EXPECT_EQ(lire_json(ailleurs.corps).value("code", ""), "introuvable");
}

// The request is filled by hand instead of through s.requete, so it carries no token. Its type and
// body are those of a valid creation, which leaves the token as the reason for the 401, and the
// count shows that the handler wrote nothing.
TEST(ProjetsHttp, SansJetonRienNEstEcrit) {
  Essai e;
  test::RequeteTest q;
  q.methode = "POST";
  q.cible = "/api/mangas";
  q.entetes = {{"Content-Type", "application/json"}};
  q.corps = R"("Intrus")";
  auto r = e.s.envoyer(q);
  EXPECT_EQ(r.statut, 401);
  EXPECT_EQ(e.b.nombre_mangas(), 0);
}
