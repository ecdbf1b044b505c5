/*
 * Checks the guards that stand before the routes, first as plain functions on text and headers,
 * then through a real server. On the socket a request must pass the Host check, then the Origin
 * check, then, for API paths outside the sign-in returns, the session token check. The test router
 * answers with an echo where no real route exists, so a body starting with "secours" proves that
 * the request got past the guards. The last tests follow the token itself: which carriers open the
 * API, and that it stays out of the log.
 */
#include "serveur/http/gardes.hpp"

#include <gtest/gtest.h>

#include "serveur/http/tests/table_routes.hpp"

#include "noyau/journal.hpp"
#include "serveur/fonctionnalites.hpp"
#include "serveur/http/tests/test_commun.hpp"
#include "types/codes_erreur.hpp"
#include "types/json.hpp"

using namespace zarn;
using namespace zarn::http;
using zarn::test::EntetesTest;
using zarn::test::RequeteTest;

namespace {

// Bodies are compared byte for byte, so the order of the keys and the spacing count too.
const std::string CORPS_401 =
    R"({"code":"session","message":"Ouvre Zarn par sa fenêtre : cette page n'a pas de session."})";
// The delimiter j is needed because the sentence ends with a parenthesis followed by a quote,
// which would close a plain raw string too early.
const std::string CORPS_403 = R"j({"code":"origine_refusee","message":"demande refusée (origine non locale)"})j";

// The process's routes, plus the sign-in returns of features not built here, declared without
// the session as theirs will be; those and the fallback echo what they received.
Routeur routeur_essai() {
  Routeur r = routeur_api(EtatServeur{});
  // Answers with the method and the path without the query: "/?a=1" gives "secours GET /".
  auto echo = [](const Requete& q) {
    return ReponseHttp{
        200, {{"content-type", "text/plain"}}, "secours " + std::string(nom_methode(q.methode)) + " " + q.chemin};
  };
  // Only session-free routes that the real router lacks are added; one it already has keeps its
  // own handler, and the rest fall to the fallback.
  for (const LigneRoute& l : table_routes())
    if (!l.session && r.trouver(l.methode, l.chemin).issue != Routeur::Issue::Route)
      r.ajouter(l.methode, l.chemin, echo, {.session = false});
  r.secours(echo);
  return r;
}

// One request and its expected answer. When hote_auto is false and no Host is given, the request
// leaves without one, which is how the missing Host cases are made.
struct CasGarde {
  std::string nom;
  std::string cible;
  EntetesTest entetes;  // Host is added (127.0.0.1:<port>) unless given or hote_auto is false
  bool hote_auto;
  int statut;
  std::string corps;  // empty: not checked
};

}  // namespace

// The guards' refusals (the bodies the cases below check) are said in the author's language.
TEST(Gardes, CodesDesRefusTraduits) {
  for (const std::string& corps : {CORPS_401, CORPS_403}) {
    const auto j = json::lire(corps);
    ASSERT_TRUE(j.has_value()) << corps;
    // Looks up the code read from the body itself, so a code changed in the constants above
    // without a fixed text fails here.
    EXPECT_TRUE(code_erreur_fixe((*j)["code"].get<std::string>())) << corps;
  }
}

TEST(Gardes, HoteAttendu) {
  struct Cas {
    std::string_view texte;
    bool attendu;
  };
  const std::vector<Cas> cas{
      {"127.0.0.1:4710", true},  {"localhost:4710", true},   {"127.0.0.1", false},           {"[::1]:4710", false},
      {"LOCALHOST:4710", false}, {"127.0.0.1:04710", false}, {"127.0.0.1:+4710", false},     {"127.0.0.1:4711", false},
      {"127.0.0.1:", false},     {"x127.0.0.1:4710", false}, {"localhost:4710:4710", false}, {"", false},
  };
  for (const auto& c : cas) EXPECT_EQ(hote_attendu(4710, c.texte), c.attendu) << c.texte;
}

// Looser than hote_attendu: the port may be absent, empty or any of those tried here, and "[::1]"
// is accepted. Capitals, a port with a letter in it and "::1" without brackets are still refused.
TEST(Gardes, EstHoteLocal) {
  struct Cas {
    std::string_view texte;
    bool attendu;
  };
  const std::vector<Cas> cas{
      {"localhost", true},    {"localhost:4710", true}, {"localhost:", true},
      {"[::1]", true},        {"[::1]:4710", true},     {"127.0.0.1", true},
      {"127.0.0.1:80", true}, {"LOCALHOST", false},     {"localhost:47a0", false},
      {"127.0.0.2", false},   {"0.0.0.0", false},       {"", false},
      {"::1", false},
  };
  for (const auto& c : cas) EXPECT_EQ(est_hote_local(c.texte), c.attendu) << c.texte;
}

// Calls the guard without a server. A readable foreign Host is refused for GET and POST alike,
// while a foreign Origin is refused on POST but ignored on GET and OPTIONS. A missing or
// unreadable header is let through, and a local Origin may have another port and a final slash.
TEST(Gardes, GardeOrigine) {
  struct Cas {
    std::string nom;
    Methode methode;
    Entetes entetes;
    bool passe;
  };
  const std::vector<Cas> cas{
      {"POST sans Origin, hôte local", Methode::Post, {{"Host", "localhost:1"}}, true},
      {"POST Origin locale avec port et barre finale",
       Methode::Post,
       {{"Host", "localhost:1"}, {"Origin", "http://localhost:4710/"}},
       true},
      {"POST Origin null", Methode::Post, {{"Host", "localhost:1"}, {"Origin", "null"}}, false},
      {"POST Origin étrangère", Methode::Post, {{"Host", "localhost:1"}, {"Origin", "http://exemple.fr"}}, false},
      {"POST Origin illisible ignorée", Methode::Post, {{"Host", "localhost:1"}, {"Origin", "http://\xC3\xA9"}}, true},
      {"GET Origin étrangère ignorée", Methode::Get, {{"Host", "localhost:1"}, {"Origin", "http://exemple.fr"}}, true},
      {"OPTIONS Origin étrangère ignorée", Methode::Options, {{"Host", "127.0.0.1"}, {"Origin", "null"}}, true},
      {"sans Host", Methode::Get, {}, true},
      {"Host étranger", Methode::Get, {{"Host", "exemple.fr"}}, false},
      {"Host illisible", Methode::Get, {{"Host", "\xC3\xA9"}}, true},
      {"POST Host étranger", Methode::Post, {{"Host", "exemple.fr"}, {"Origin", "http://localhost"}}, false},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    auto r = garde_origine(c.methode, c.entetes);
    // An empty result means the request may go on; a filled one is the refusal to send.
    EXPECT_EQ(!r.has_value(), c.passe);
    if (r) {
      EXPECT_EQ(r->statut, 403);
      // The refusal is plain text here, whereas the socket test below expects the same sentence
      // inside a JSON body.
      EXPECT_EQ(r->corps, "demande refusée (origine non locale)");
      ASSERT_NE(r->entete("content-type"), nullptr);
      EXPECT_EQ(*r->entete("content-type"), "text/plain; charset=utf-8");
    }
  }
}

// Runs the whole chain on one server, with a token and a port that change the expected texts,
// which is why the table is built inside the test.
TEST(Gardes, SurSocketReelle) {
  test::ServeurEssai s(routeur_essai());
  const std::string p = std::to_string(s.port());
  const std::string k = s.jeton();
  const std::pair<std::string, std::string> j{"x-zarn-jeton", k};
  // A neighbouring port that is still valid: 4710 gives 4711, and 65535 wraps to 1 since 65536
  // doesn't exist.
  const std::string autre_port = std::to_string(s.port() == 65535 ? 1 : s.port() + 1);
  const std::string sante =
      R"({"agent_disponible":false,"dictee_disponible":false,"fournisseur_refuse":null,"ok":true})";

  // Stricter than garde_origine: the Host must be there with the server's own port, and an Origin
  // must match it exactly, so a final slash, https or an empty value gives 403 even on a GET. An
  // unreadable Origin is still ignored. For the token, the first x-zarn-jeton header decides, even
  // when a right one follows. On a page, the first k that has an equals sign decides:
  // "/?k&k=<token>" passes, but "/?k=faux&k=<token>" gets 303. The value of k is compared
  // undecoded.
  const std::vector<CasGarde> cas{
      // Host
      {"Host 127.0.0.1 et port", "/api/sante", {j}, true, 200, sante},
      {"Host localhost et port", "/api/sante", {{"Host", "localhost:" + p}, j}, true, 200, sante},
      {"Host sans port", "/", {{"Host", "127.0.0.1"}}, true, 403, CORPS_403},
      {"Host [::1]", "/", {{"Host", "[::1]:" + p}}, true, 403, CORPS_403},
      {"Host en majuscules", "/", {{"Host", "LOCALHOST:" + p}}, true, 403, CORPS_403},
      {"Host autre port", "/", {{"Host", "127.0.0.1:" + autre_port}}, true, 403, CORPS_403},
      {"Host avec zéro en tête", "/", {{"Host", "127.0.0.1:0" + p}}, true, 403, CORPS_403},
      {"sans Host", "/", {}, false, 403, CORPS_403},
      {"sans Host même avec le jeton", "/api/sante", {j}, false, 403, CORPS_403},
      // Origin
      {"Origin http locale", "/api/sante", {{"Origin", "http://127.0.0.1:" + p}, j}, true, 200, sante},
      {"Origin localhost", "/api/sante", {{"Origin", "http://localhost:" + p}, j}, true, 200, sante},
      {"Origin avec barre finale", "/api/sante", {{"Origin", "http://127.0.0.1:" + p + "/"}, j}, true, 403, CORPS_403},
      {"Origin https", "/api/sante", {{"Origin", "https://127.0.0.1:" + p}, j}, true, 403, CORPS_403},
      {"Origin null", "/api/sante", {{"Origin", "null"}, j}, true, 403, CORPS_403},
      {"Origin vide", "/", {{"Origin", ""}}, true, 403, CORPS_403},
      {"Origin étrangère, même sur un GET", "/", {{"Origin", "http://exemple.fr"}}, true, 403, CORPS_403},
      {"Origin autre port", "/", {{"Origin", "http://127.0.0.1:" + autre_port}}, true, 403, CORPS_403},
      {"Origin illisible ignorée", "/api/sante", {{"Origin", "http://\xC3\xA9"}, j}, true, 200, sante},
      // Session token in its header; a cookie counts for nothing
      {"API sans jeton", "/api/sante", {}, true, 401, CORPS_401},
      {"API jeton faux", "/api/sante", {{"x-zarn-jeton", "faux"}}, true, 401, CORPS_401},
      {"API jeton dans un cookie seulement", "/api/sante", {{"Cookie", "zarn_jeton=" + k}}, true, 401, CORPS_401},
      {"API jeton dans k seulement", "/api?k=" + k, {}, true, 401, CORPS_401},
      {"API jeton dans k, chemin de route", "/api/sante?k=" + k, {}, true, 401, CORPS_401},
      {"nom d'en-tête sans égard à la casse", "/api/sante", {{"X-Zarn-Jeton", k}}, true, 200, sante},
      {"premier en-tête faux décide", "/api/sante", {{"x-zarn-jeton", "x"}, j}, true, 401, CORPS_401},
      {"premier en-tête illisible décide", "/api/sante", {{"x-zarn-jeton", "\xC3\xA9"}, j}, true, 401, CORPS_401},
      {"jeton trop court", "/api/sante", {{"x-zarn-jeton", k.substr(1)}}, true, 401, CORPS_401},
      {"jeton trop long", "/api/sante", {{"x-zarn-jeton", k + "x"}}, true, 401, CORPS_401},
      {"chemin d'API inconnu sans jeton", "/api/inconnu", {}, true, 401, CORPS_401},
      {"chemin d'API inconnu avec jeton", "/api/inconnu", {j}, true, 200, "secours GET /api/inconnu"},
      // Sign-in returns and non-API paths
      // The sign-in returns answer their page (nothing pending here: the failure page).
      {"retour sans jeton", "/api/compte/retour?code=1", {}, true, 200, ""},
      {"retour Google sans jeton", "/api/google/retour", {}, true, 200, ""},
      {"retour avec barre finale", "/api/compte/retour/", {}, true, 401, CORPS_401},
      {"/apix n'est pas l'API", "/apix", {}, true, 200, "secours GET /apix"},
      {"/API n'est pas l'API", "/API/mangas", {}, true, 200, "secours GET /API/mangas"},
      {"page sans k", "/?a=1", {}, true, 200, "secours GET /"},
      // A start address: the right token lets the page read it; any other k is dropped.
      {"bon k", "/?k=" + k, {}, true, 200, "secours GET /"},
      {"k sans égal puis bon k", "/?k&k=" + k, {}, true, 200, "secours GET /"},
      {"bon k après un autre paramètre", "/?a=1&k=" + k, {}, true, 200, "secours GET /"},
      {"bon k sur une autre page", "/index.html?k=" + k, {}, true, 200, "secours GET /index.html"},
      {"k faux", "/?k=faux", {}, true, 303, ""},
      {"k vide", "/?k=", {}, true, 303, ""},
      {"bon k en second", "/?k=faux&k=" + k, {}, true, 303, ""},
      {"k encodé n'est pas décodé", "/?k=" + k + "%00", {}, true, 303, ""},
  };
  for (const auto& ca : cas) {
    SCOPED_TRACE(ca.nom);
    RequeteTest r;
    r.cible = ca.cible;
    r.entetes = ca.entetes;
    r.hote_auto = ca.hote_auto;
    auto rep = s.envoyer(r);
    EXPECT_EQ(rep.statut, ca.statut) << rep.erreur << rep.corps;
    if (!ca.corps.empty()) {
      EXPECT_EQ(rep.corps, ca.corps);
    }
    // Holds for every case, accepted or refused: the session is not carried by a cookie.
    EXPECT_EQ(rep.entete("set-cookie"), nullptr);
    // Both refusals have the JSON form, whichever guard made them, and no cache header.
    if (ca.statut == 401 || ca.statut == 403) {
      ASSERT_NE(rep.entete("content-type"), nullptr);
      EXPECT_EQ(*rep.entete("content-type"), "application/json");
      EXPECT_EQ(rep.entete("cache-control"), nullptr);
    }
    // API paths are left out because k means nothing there: "/api/sante?k=<token>" is simply a
    // request without its header and gets 401.
    const bool avec_k = ca.cible.find("k=") != std::string::npos && !ca.cible.starts_with("/api");
    // The redirect goes to the bare root, so the wrong k is gone from the address; "/?k=faux"
    // becomes "/".
    if (ca.statut == 303) {
      ASSERT_NE(rep.entete("location"), nullptr);
      EXPECT_EQ(*rep.entete("location"), "/");
    }
    // Applies to the 200 with a right k as well as to the 303 with a wrong one.
    if (avec_k) {
      // An address that holds a token is never kept by a cache.
      ASSERT_NE(rep.entete("cache-control"), nullptr);
      EXPECT_EQ(*rep.entete("cache-control"), "no-store");
    }
  }
}

// The start address opens the page and sets nothing: the page keeps the token itself and sends
// it in its header; a cookie, even the old session cookie, opens nothing.
TEST(Gardes, AdresseDeDepartSansCookie) {
  test::ServeurEssai s(routeur_essai());
  test::ClientHttp client(s.port());
  RequeteTest depart;
  depart.cible = "/?k=" + s.jeton();
  auto r = client.envoyer(depart);
  EXPECT_EQ(r.statut, 200);
  EXPECT_EQ(r.corps, "secours GET /");
  EXPECT_EQ(r.nombre("set-cookie"), 0u);

  // The cookie holds the right token, so the 401 comes from where it is carried and not from its
  // value.
  RequeteTest suite;
  suite.cible = "/api/sante";
  suite.entetes = {{"Cookie", "zarn_jeton=" + s.jeton()}};
  EXPECT_EQ(client.envoyer(suite).statut, 401);
  // The same on a write: the request is stopped with 401 although its body and content type are
  // set.
  RequeteTest ecriture;
  ecriture.methode = "POST";
  ecriture.cible = "/api/mangas/nouveau";
  ecriture.corps = R"({"titre":"Volé","profil":{}})";
  ecriture.entetes = {{"Cookie", "zarn_jeton=" + s.jeton()}, {"Content-Type", "application/json"}};
  EXPECT_EQ(client.envoyer(ecriture).statut, 401);
  // The same path with the same token, now in the header, gives 200: this shows the refusals above
  // weren't due to a bad token or route.
  suite.entetes = {{"x-zarn-jeton", s.jeton()}};
  EXPECT_EQ(client.envoyer(suite).statut, 200);
}

// The start address carries the token: no log line may ever show it.
TEST(Gardes, JetonJamaisJournalise) {
  // Opened before the server is built, so that lines logged during its start are looked at too.
  journal::Capture capture;
  {
    test::ServeurEssai s(routeur_essai());
    // Covers a page and an API path, each known and unknown, with the token in both the address
    // and the header.
    for (std::string cible :
         {"/?k=" + s.jeton(), "/api/sante?k=" + s.jeton(), "/x?k=" + s.jeton(), "/api/inconnu?k=" + s.jeton()}) {
      RequeteTest r;
      r.cible = cible;
      r.entetes = {{"x-zarn-jeton", s.jeton()}};
      // The status itself doesn't matter here, as long as it isn't 0.
      EXPECT_NE(s.envoyer(r).statut, 0);
    }
    for (const auto& e : capture.evenements()) {
      // Searches the formatted line, the form in which an event would be read. A failure prints
      // that line to show where the token came through.
      EXPECT_EQ(journal::formater(e).find(s.jeton()), std::string::npos) << journal::formater(e);
    }
  }
}
