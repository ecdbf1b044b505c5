// The Drive client against the fake Google: token freshness and the single repeat after a 401,
// failure texts, paged listings, the multipart upload's exact layout, the download cap, deletes.
#include <gtest/gtest.h>

#include "kit_test/faux_serveur.hpp"
#include "noyau/synchro/google/drive.hpp"
#include "noyau/synchro/google/outils_drive.hpp"
#include "noyau/synchro/google/tests/outils_google.hpp"
#include "types/url.hpp"

namespace zarn::google {
namespace {

using zarn::test::FauxGoogle;
using zarn::test::PanneGoogle;
using zarn::test::RequeteRecue;

// Gives each test its own fake Google, a client pointed at it and a clock the test holds still.
// Tests act through the client, then check what the fake received or stored. The fake is declared
// before the client, which is built from it.
struct Drive : ::testing::Test {
  FauxGoogle faux;
  ClientDrive client = test::client_faux(faux);
  // Starts at the real time and moves only if a test changes it, so "20 s left" stays exactly 20 s
  // however slowly the test runs.
  std::int64_t maintenant = horloge_systeme_ms();
  void SetUp() override {
    client.horloge = [this] { return maintenant; };
  }
  // The path must match exactly: "/drive/v3/files" leaves out requests for a single file, whose
  // path goes on with an id. Order of arrival is kept.
  std::vector<RequeteRecue> requetes(std::string_view chemin) {
    std::vector<RequeteRecue> v;
    for (auto& r : faux.requetes())
      if (r.chemin == chemin) v.push_back(std::move(r));
    return v;
  }
  // Pairs stay in the order sent, so comparing them checks the order too, and back() is the last
  // parameter.
  ParametresRequete parametres(const RequeteRecue& r) { return *lire_requete(r.requete); }
};

TEST_F(Drive, RenouvelleAvantLaPremiereRequeteEtSousTrenteSecondes) {
  struct Cas {
    std::string nom;
    std::string jeton;
    std::int64_t reste_ms;
    bool renouvelle;
  };
  // An empty token is refreshed even with an hour left on its date; the two others stand on either
  // side of the 30 second margin.
  const Cas cas[] = {{"jeton vide", "", 3'600'000, true},
                     {"20 s restantes", "acces-1", 20'000, true},
                     {"40 s restantes", "acces-1", 40'000, false}};
  for (const auto& c : cas) {
    // Each case counts its own requests from zero.
    faux.effacer_requetes();
    client.acces = {c.jeton, std::nullopt, std::nullopt, maintenant + c.reste_ms};
    // The fake accepts the token it issued last: sync it when no refresh is expected.
    if (!c.renouvelle) client.acces.access_token = faux.acces();
    ASSERT_TRUE(lister_fichiers(client, "trashed = false", false)) << c.nom;
    EXPECT_EQ(requetes("/token").size(), c.renouvelle ? 1u : 0u) << c.nom;
    // A single listing shows the refresh came first: learning of the stale token through a 401
    // would have taken two.
    EXPECT_EQ(requetes("/drive/v3/files").size(), 1u) << c.nom;
  }
}

TEST_F(Drive, Un401RenouvelleEtRejoueUneFoisAvecLeMemeCorps) {
  // Leaves the client with a token it believes fresh, and one file in the fake.
  ASSERT_TRUE(envoyer_fichier(client, std::nullopt, "un", json::Json::object(), "abc"));
  faux.effacer_requetes();
  // Only the fake forgets the token; the client's expiry date still looks good, so the next upload
  // goes out and meets the 401.
  faux.expirer_acces();
  auto f = envoyer_fichier(client, std::nullopt, "deux", json::Json{{"k", "v"}}, "contenu");
  ASSERT_TRUE(f) << f.error().texte;
  const auto envois = requetes("/upload/drive/v3/files");
  ASSERT_EQ(envois.size(), 2u);
  EXPECT_EQ(envois[0].corps, envois[1].corps);
  // The boundary is part of this header, so equal values show the second request reused the first
  // one's boundary instead of drawing another.
  EXPECT_EQ(*envois[0].entete("content-type"), *envois[1].entete("content-type"));
  EXPECT_EQ(*envois[1].entete("authorization"), "Bearer " + faux.acces());
  EXPECT_EQ(requetes("/token").size(), 1u);
  // "un" and "deux": the refused attempt stored nothing, and the repeat stored its file once.
  EXPECT_EQ(faux.fichiers().size(), 2u);

  // A second 401 goes back to the caller's check.
  faux.injecter(PanneGoogle{.methode = "GET",
                            .chemin = "/drive/v3/files",
                            .statut = 401,
                            .corps = R"({"error":{"errors":[{"reason":"authError"}],"status":"UNAUTHENTICATED"}})",
                            .premier_seulement = false});
  // The fault above is not limited to its first match, so it answers the repeat as well as the
  // first attempt.
  faux.effacer_requetes();
  EXPECT_EQ(lister_fichiers(client, "trashed = false", false),
            Echec(Erreur::synchro("drive 401 : authError", CauseSynchro::Service)));
  // The first attempt and one repeat; a client that kept renewing would go past two.
  EXPECT_EQ(requetes("/drive/v3/files").size(), 2u);
  // The standing 401 has to go, or the listing below would still meet it.
  faux.effacer_pannes();

  // A failed refresh ends the request with the token client's text.
  faux.expirer_acces();
  // A refresh token the fake does not know: it answers 400 invalid_grant, which demander_jeton
  // turns into SessionRefusee, and that error replaces the listing's own.
  client.renouvellement = "perdu";
  EXPECT_EQ(lister_fichiers(client, "trashed = false", false),
            Echec(Erreur::synchro("google 400 : invalid_grant", CauseSynchro::SessionRefusee)));
}

TEST_F(Drive, TextesDesRefus) {
  struct Cas {
    std::uint16_t statut;
    std::string corps;
    std::string attendu;
    CauseSynchro cause;  // Drive asks to slow down with 403 as well as 429
  };
  using C = CauseSynchro;
  // The cases walk the reason's fallbacks: the reason of the first entry in errors, then status,
  // then "inconnu". A reason of 5 is not a text, so the 500 falls back to INTERNAL; an HTML body
  // or an error that is not an object has neither. The cause follows the status alone, so
  // insufficientPermissions still counts as TropDeDemandes.
  const Cas cas[] = {
      {403, R"({"error":{"errors":[{"reason":"insufficientPermissions"}],"status":"PERMISSION_DENIED"}})",
       "drive 403 : insufficientPermissions", C::TropDeDemandes},
      {403, R"({"error":{"status":"PERMISSION_DENIED","message":"non"}})", "drive 403 : PERMISSION_DENIED",
       C::TropDeDemandes},
      {429, R"({"error":{"errors":[{"reason":"rateLimitExceeded"}]}})", "drive 429 : rateLimitExceeded",
       C::TropDeDemandes},
      {500, R"({"error":{"errors":[{"reason":5}],"status":"INTERNAL"}})", "drive 500 : INTERNAL", C::Service},
      {502, "<html>mauvaise passerelle</html>", "drive 502 : inconnu", C::Service},
      {400, R"({"error":"x"})", "drive 400 : inconnu", C::Service},
  };
  for (const auto& c : cas) {
    faux.injecter(PanneGoogle{.methode = "GET", .chemin = "/drive/v3/files", .statut = c.statut, .corps = c.corps});
    EXPECT_EQ(lister_fichiers(client, "trashed = false", false), Echec(Erreur::synchro(c.attendu, c.cause))) << c.corps;
  }
  // Throttling is not retried.
  faux.effacer_requetes();
  faux.injecter(PanneGoogle{.methode = "GET", .chemin = "/drive/v3/files", .statut = 429});
  EXPECT_FALSE(lister_fichiers(client, "trashed = false", false));
  // One request, where a 401 would have made two.
  EXPECT_EQ(requetes("/drive/v3/files").size(), 1u);
}

TEST_F(Drive, HorsLigne) {
  // The connection closes without a reply, so there is no status to put in the text.
  faux.injecter(PanneGoogle{.methode = "GET", .chemin = "/drive/v3/files", .fermer = true});
  auto r = lister_fichiers(client, "trashed = false", false);
  ASSERT_FALSE(r);
  // Only the prefix is compared; the rest is the network layer's wording.
  EXPECT_TRUE(r.error().texte.starts_with("hors ligne : ")) << r.error().texte;
  EXPECT_EQ(r.error().cause, CauseSynchro::HorsLigne);
}

TEST_F(Drive, ListeDeDeuxCentCinquanteFichiersEnTroisPages) {
  for (int i = 0; i < 250; ++i) faux.deposer("zarn-c", json::Json{{"i", std::to_string(i)}}, "");
  // A file of another name, which the query has to keep out of the 250.
  faux.deposer("autre", json::Json::object(), "");
  faux.effacer_requetes();
  auto fichiers = lister_fichiers(client, "name = 'zarn-c'", true);
  ASSERT_TRUE(fichiers) << fichiers.error().texte;
  ASSERT_EQ(fichiers->size(), 250u);
  // Each file carries its rank of deposit, so a page lost, repeated or swapped shows up here.
  for (int i = 0; i < 250; ++i) EXPECT_EQ((*fichiers)[i].appProperties.at("i"), std::to_string(i));
  const auto pages = requetes("/drive/v3/files");
  // 250 files at 100 a page: 100, 100, then 50.
  ASSERT_EQ(pages.size(), 3u);
  const ParametresRequete premiere{{"spaces", "appDataFolder"},
                                   {"q", "name = 'zarn-c'"},
                                   {"pageSize", "100"},
                                   {"fields", "nextPageToken,files(id,name,createdTime,size,appProperties)"},
                                   {"orderBy", "createdTime"}};
  // Full equality also shows that the first page sends no pageToken.
  EXPECT_EQ(parametres(pages[0]), premiere);
  // The fake's page tokens are offsets; the client only has to hand back the one it was given,
  // after the unchanged parameters.
  EXPECT_EQ(parametres(pages[1]).back(), (std::pair<std::string, std::string>{"pageToken", "100"}));
  EXPECT_EQ(parametres(pages[2]).back(), (std::pair<std::string, std::string>{"pageToken", "200"}));
  // Without an order asked for, no orderBy goes out.
  faux.effacer_requetes();
  ASSERT_TRUE(lister_fichiers(client, "name = 'autre'", false));
  // spaces, q, pageSize and fields; orderBy would be the fifth.
  EXPECT_EQ(parametres(requetes("/drive/v3/files")[0]).size(), 4u);
}

TEST_F(Drive, PagesSansFichiersEtFichiersIllisibles) {
  zarn::test::FauxServeur serveur;
  // Scripted pages, since the point is malformed replies. The first has a token but no files and
  // must not end the listing; in the second, one file has no id and another a numeric property;
  // the third has a files member that is not a list, and no token, which ends it.
  serveur.repondre_suite(
      "GET", "/drive/v3/files",
      {zarn::test::json_statut(200, R"({"nextPageToken":"2"})"),
       zarn::test::json_statut(200, R"({"files":[{"name":"sans id"},{"id":"b","appProperties":{"i":1}},)"
                                    R"({"id":"c","name":"zarn-m","appProperties":{"p":"x"}}],"nextPageToken":"3"})"),
       zarn::test::json_statut(200, R"({"files":"pas une liste"})")});
  client.adresses.drive = serveur.adresse() + "/drive/v3";
  // An hour left on the token keeps a refresh out of the scripted exchange.
  client.acces = {"jeton", std::nullopt, std::nullopt, maintenant + 3'600'000};
  auto fichiers = lister_fichiers(client, "trashed = false", false);
  ASSERT_TRUE(fichiers) << fichiers.error().texte;
  // Only the bad files are left out, not the page around them.
  ASSERT_EQ(fichiers->size(), 1u);
  // Members missing from the reply become an empty createdTime and no size, without costing the
  // file its place.
  EXPECT_EQ((*fichiers)[0], (Fichier{"c", "zarn-m", "", std::nullopt, {{"p", "x"}}}));
  EXPECT_EQ(serveur.nombre_requetes(), 3u);
}

// Two good pages come before the 503. The call must fail as a whole, since a caller could not tell
// a shortened list from a complete one.
TEST_F(Drive, UnEchecALaTroisiemePageNeDonneRien) {
  zarn::test::FauxServeur serveur;
  serveur.repondre_suite("GET", "/drive/v3/files",
                         {zarn::test::json_statut(200, R"({"files":[{"id":"a"}],"nextPageToken":"2"})"),
                          zarn::test::json_statut(200, R"({"files":[{"id":"b"}],"nextPageToken":"3"})"),
                          zarn::test::json_statut(503, R"({"error":{"status":"UNAVAILABLE"}})")});
  client.adresses.drive = serveur.adresse() + "/drive/v3";
  client.acces = {"jeton", std::nullopt, std::nullopt, maintenant + 3'600'000};
  EXPECT_EQ(lister_fichiers(client, "trashed = false", false),
            Echec(Erreur::synchro("drive 503 : UNAVAILABLE", CauseSynchro::Service)));
}

TEST_F(Drive, EnvoiMultipartExact) {
  // The length is given because the text starts with a zero byte. These bytes also hold a line
  // break and a dash, like the start of a boundary, and must come through untouched.
  auto cree =
      envoyer_fichier(client, std::nullopt, "zarn-c", json::Json{{"i", "0"}, {"p", "abc"}}, std::string("\0\r\n-", 4));
  ASSERT_TRUE(cree) << cree.error().texte;
  EXPECT_EQ(cree->name, "zarn-c");
  // Drive gives sizes as text, hence "4" and not 4.
  EXPECT_EQ(cree->size, "4");
  EXPECT_TRUE(date_drive_ms(cree->createdTime));
  // With an id the same call replaces the file's content in place, and the id stays.
  auto maj = envoyer_fichier(client, cree->id, "zarn-c", json::Json::object(), "neuf");
  ASSERT_TRUE(maj) << maj.error().texte;
  EXPECT_EQ(maj->id, cree->id);
  EXPECT_EQ(faux.fichiers().at(0).contenu, "neuf");

  const auto creation = requetes("/upload/drive/v3/files");
  // The update's path ends with the id, so it is not counted here.
  ASSERT_EQ(creation.size(), 1u);
  const auto& r = creation[0];
  EXPECT_EQ(r.methode, "POST");
  EXPECT_EQ(parametres(r),
            (ParametresRequete{{"uploadType", "multipart"}, {"fields", "id,name,createdTime,size,appProperties"}}));
  const std::string type = *r.entete("content-type");
  ASSERT_TRUE(type.starts_with("multipart/related; boundary=zarn")) << type;
  const std::string frontiere = type.substr(std::string("multipart/related; boundary=").size());
  // "zarn" and 16 more characters.
  EXPECT_EQ(frontiere.size(), 20u);
  // Compared byte for byte: a blank line ends each part's headers, the line break before a
  // boundary belongs to the boundary and not to the content, and nothing follows the closing "--".
  EXPECT_EQ(r.corps, "--" + frontiere + "\r\nContent-Type: application/json; charset=UTF-8\r\n\r\n" +
                         R"({"name":"zarn-c","appProperties":{"i":"0","p":"abc"},"parents":["appDataFolder"]})" +
                         "\r\n--" + frontiere + "\r\nContent-Type: application/octet-stream\r\n\r\n" +
                         std::string("\0\r\n-", 4) + "\r\n--" + frontiere + "--");

  const auto mise_a_jour = requetes("/upload/drive/v3/files/" + cree->id);
  ASSERT_EQ(mise_a_jour.size(), 1u);
  EXPECT_EQ(mise_a_jour[0].methode, "PATCH");
  EXPECT_NE(mise_a_jour[0].corps.find(R"({"name":"zarn-c","appProperties":{}})"), std::string::npos);
  // The parent folder is named only at creation.
  EXPECT_EQ(mise_a_jour[0].corps.find("parents"), std::string::npos);
}

TEST_F(Drive, ReponseDEnvoiIllisible) {
  // The status is a success but the file has no id, so later calls could not name it; the upload
  // is reported as failed.
  faux.injecter(
      PanneGoogle{.methode = "POST", .chemin = "/upload/drive/v3/files", .statut = 200, .corps = R"({"name":"x"})"});
  EXPECT_EQ(envoyer_fichier(client, std::nullopt, "x", json::Json::object(), ""),
            Echec(Erreur::synchro("drive : réponse", CauseSynchro::Service)));
}

TEST_F(Drive, TelechargementPlafonne) {
  // Exactly the limit must pass and one byte more must not, which pins the comparison at the edge.
  const std::string plein(TELECHARGEMENT_MAX, 'a');
  const auto id = faux.deposer("gros", json::Json::object(), plein);
  const auto trop = faux.deposer("trop", json::Json::object(), plein + "b");
  auto lu = telecharger_fichier(client, id);
  ASSERT_TRUE(lu) << lu.error().texte;
  EXPECT_EQ(lu->size(), TELECHARGEMENT_MAX);
  auto refus = telecharger_fichier(client, trop);
  ASSERT_FALSE(refus);
  // The cap shows as a transport failure, not as a status, since the server itself answered
  // normally.
  EXPECT_TRUE(refus.error().texte.starts_with("hors ligne : ")) << refus.error().texte;
  // alt=media asks Drive for the content; without it the reply would be the file's metadata.
  EXPECT_EQ(parametres(requetes("/drive/v3/files/" + id)[0]), (ParametresRequete{{"alt", "media"}}));
  // Downloads name the step, "lecture", where a listing would quote the reply's reason.
  EXPECT_EQ(telecharger_fichier(client, "absent"),
            Echec(Erreur::synchro("drive 404 : lecture", CauseSynchro::Service)));
}

// Pieces appended to a packet as they arrive: a refused token's reply never lands there, and a
// failure leaves the packet as it was.
TEST_F(Drive, TelechargementALaSuite) {
  const auto id = faux.deposer("piece", json::Json::object(), "suite");
  struct Cas {
    const char* quoi;
    std::string id;
    // Bounds the whole packet, counting what it already holds: "debut-" is 6 bytes and "suite" 5,
    // so 11 is just enough and 10 is refused.
    std::size_t max;
    bool expire;
    // Empty when the download should succeed.
    std::optional<CauseSynchro> echec;
    std::string attendu;
  };
  const Cas cas[] = {
      {"lu", id, 100, false, std::nullopt, "debut-suite"},
      {"après un jeton refusé", id, 100, true, std::nullopt, "debut-suite"},
      {"juste assez", id, 11, false, std::nullopt, "debut-suite"},
      {"trop grand", id, 10, false, CauseSynchro::PaquetIllisible, "debut-"},
      {"absent", "absent", 100, false, CauseSynchro::Service, "debut-"},
  };
  for (const auto& c : cas) {
    // The first attempt then gets a 401 with a body of its own, and only the repeat's bytes may
    // reach the packet.
    if (c.expire) faux.expirer_acces();
    std::string paquet = "debut-";
    auto lu = telecharger_a_la_suite(client, c.id, paquet, c.max);
    EXPECT_EQ(lu.has_value(), !c.echec) << c.quoi;
    if (!lu && c.echec) {
      EXPECT_EQ(lu.error().cause, *c.echec) << c.quoi << " " << lu.error().texte;
    }
    // Checked after failures too: the packet must hold "debut-" and no part of the piece.
    EXPECT_EQ(paquet, c.attendu) << c.quoi;
  }
}

TEST_F(Drive, SuppressionDeuxFois) {
  const auto id = faux.deposer("f", json::Json::object(), "x");
  EXPECT_TRUE(supprimer_fichier(client, id));
  // The file is already gone, and that counts as done, so a deletion can be repeated without harm.
  EXPECT_TRUE(supprimer_fichier(client, id));
  EXPECT_TRUE(faux.fichiers().empty());
  // The fault's path stops at the slash and so covers the id that follows.
  faux.injecter(PanneGoogle{.methode = "DELETE", .chemin = "/drive/v3/files/", .statut = 403});
  EXPECT_EQ(supprimer_fichier(client, id),
            Echec(Erreur::synchro("drive 403 : suppression", CauseSynchro::TropDeDemandes)));
  const auto suppressions = requetes("/drive/v3/files/" + id);
  // Two deletions that succeeded and the refused one, which was not repeated.
  ASSERT_EQ(suppressions.size(), 3u);
  EXPECT_TRUE(suppressions[0].requete.empty());
  EXPECT_TRUE(suppressions[0].corps.empty());
}

}  // namespace
}  // namespace zarn::google
