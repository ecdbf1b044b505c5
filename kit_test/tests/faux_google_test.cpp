// The fake Google as the browser tests use it: its own process, steered over HTTP under /_faux/;
// and the query forms it evaluates, which must match the program's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <ranges>

#include "kit_test/faux_google.hpp"
#include "kit_test/processus.hpp"
#include "noyau/http_client.hpp"
#include "noyau/synchro/google/drive.hpp"

namespace zarn::test {
namespace {

// The one fake stands at all three addresses, so its request log holds the token calls beside the
// drive calls; the count of /token further down relies on that.
google::ClientDrive client_de(const std::string& adresse, const std::string& renouvellement) {
  return google::nouveau_client_drive(google::adresses_google(adresse, adresse, adresse), "id", std::nullopt,
                                      renouvellement, {std::chrono::seconds(10), std::chrono::seconds(10)});
}

TEST(FauxGoogle, CinqFormesDeRequete) {
  FauxGoogle faux;
  // Times are milliseconds since 1970: the first zarn-m is created at 1000 ms, which reads back as
  // 1970-01-01T00:00:01.000Z, and the three later files share 2000 ms.
  faux.figer_horloge(1'000);
  faux.deposer("zarn-m", json::Json{{"p", "AAAA"}}, "{}");
  faux.figer_horloge(2'000);
  faux.deposer("zarn-c", json::Json{{"p", "AAAA"}, {"i", "0"}}, "x");
  faux.deposer("zarn-a-1", json::Json::object(), "{}");
  // A second file of the same name stands beside the first instead of replacing it. Only the value
  // of p tells the two apart.
  faux.deposer("zarn-m", json::Json{{"p", "BBBB"}}, "{}");
  auto client = client_de(faux.adresse(), faux.renouvellement());
  struct Cas {
    std::string requete;
    std::vector<std::string> noms;  // in the fake's reply order
  };
  // Unsorted replies come newest deposit first, the reverse of the four calls above. The time
  // comparison is strict: against 01.000Z the file created at exactly 1000 ms is left out, against
  // 00.999Z it is in. The property test needs both key and value to match, and the extra property
  // i on zarn-c does not prevent it.
  const Cas cas[] = {
      {"trashed = false", {"zarn-m", "zarn-a-1", "zarn-c", "zarn-m"}},
      {"name = 'zarn-m'", {"zarn-m", "zarn-m"}},
      {"name contains 'zarn-a-'", {"zarn-a-1"}},
      {"name = 'zarn-m' and createdTime > '1970-01-01T00:00:01.000Z'", {"zarn-m"}},
      {"name = 'zarn-m' and createdTime > '1970-01-01T00:00:00.999Z'", {"zarn-m", "zarn-m"}},
      {"name = 'zarn-c' and appProperties has { key='p' and value='AAAA' }", {"zarn-c"}},
      {"name = 'zarn-c' and appProperties has { key='p' and value='BBBB' }", {}},
  };
  for (const auto& c : cas) {
    auto fichiers = google::lister_fichiers(client, c.requete, false);
    ASSERT_TRUE(fichiers) << c.requete << " : " << fichiers.error().texte;
    std::vector<std::string> noms;
    for (const auto& f : *fichiers) noms.push_back(f.name);
    EXPECT_EQ(noms, c.noms) << c.requete;
  }
  // A query form the fake does not evaluate is refused with a 400, which must reach the caller as
  // an error and not as an empty list.
  EXPECT_EQ(google::lister_fichiers(client, "name != 'x'", false),
            Echec(Erreur::synchro("drive 400 : invalidQuery", CauseSynchro::Service)));
  // Ordered by creation time; equal times keep their creation order.
  auto ordonnes = google::lister_fichiers(client, "trashed = false", true);
  ASSERT_TRUE(ordonnes);
  EXPECT_EQ(ordonnes->front().createdTime, "1970-01-01T00:00:01.000Z");
  // Three files tie at 2000 ms, and BBBB was deposited last. If ties kept the newest-first order
  // of the unsorted reply, zarn-c with AAAA would end the list instead.
  EXPECT_EQ(ordonnes->back().appProperties.at("p"), "BBBB");
}

// Two clients of one account, as two requests of the program at once: each refresh gives a new
// access token and the other's stays good, until the fake expires them all.
TEST(FauxGoogle, JetonsDAccesValablesEnsemble) {
  FauxGoogle faux;
  auto premier = client_de(faux.adresse(), faux.renouvellement());
  ASSERT_TRUE(google::lister_fichiers(premier, "trashed = false", false));
  auto second = client_de(faux.adresse(), faux.renouvellement());
  ASSERT_TRUE(google::lister_fichiers(second, "trashed = false", false));
  // With equal tokens the next check would prove nothing about the first one outliving the second
  // refresh.
  ASSERT_NE(premier.acces.access_token, second.acces.access_token);
  auto avant = faux.requetes().size();
  EXPECT_TRUE(google::lister_fichiers(premier, "trashed = false", false));
  // One request means the listing alone. A refused token would have cost three: the 401, the
  // refresh and the second try.
  EXPECT_EQ(faux.requetes().size() - avant, 1u) << "le premier jeton doit rester bon";

  faux.expirer_acces();
  avant = faux.requetes().size();
  // Each client gets a 401, refreshes and asks again.
  EXPECT_TRUE(google::lister_fichiers(premier, "trashed = false", false));
  EXPECT_TRUE(google::lister_fichiers(second, "trashed = false", false));
  const auto requetes = faux.requetes();
  // Two clients times three requests: the refused listing, /token, and the listing again.
  EXPECT_EQ(requetes.size() - avant, 6u);
  // Dropping the first `avant` entries leaves out the refreshes made before the expiry.
  EXPECT_EQ(std::ranges::count(requetes | std::views::drop(avant), std::string("/token"), &RequeteRecue::chemin), 2);
}

TEST(FauxGoogle, PilotageParHttp) {
  const char* dir = std::getenv("ZARN_BINAIRE_DIR");
  Processus p(std::filesystem::path(dir ? dir : "build") / "kit_test" / "zarn_faux_google", {}, {});
  // The program prints its address on this line, so waiting for it also ensures that there is
  // something to connect to. If it never comes, the program's error output explains the failure.
  const auto ligne = p.attendre_ligne("faux google : ");
  ASSERT_TRUE(ligne) << p.erreurs();
  const std::string adresse = ligne->substr(ligne->find("http://"));

  http_client::ClientHttp http;
  // Any reply but a 200 fails the test without stopping it, and a missing or unreadable body gives
  // a null value, so callers can use the result without a check.
  auto controle = [&](const std::string& chemin, const std::string& corps) {
    auto r = http.envoyer({"POST", adresse + chemin, {{"content-type", "application/json"}}, corps, nullptr});
    EXPECT_TRUE(r && r->statut == 200) << chemin;
    return r ? json::lire(r->corps).value_or(json::Json()) : json::Json();
  };
  // The clock is set before the deposit because the file takes its creation time from it:
  // 1767225600000 ms is 2026-01-01T00:00:00.000Z.
  controle("/_faux/horloge", R"({"ms":1767225600000})");
  controle("/_faux/deposer", R"({"nom":"zarn-cle","contenu":"mots"})");
  controle("/_faux/panne", R"({"methode":"GET","chemin":"/drive/v3/files","statut":503})");
  auto client = client_de(adresse, "renouvellement-1");
  EXPECT_EQ(google::lister_fichiers(client, "trashed = false", false),
            Echec(Erreur::synchro("drive 503 : backendError", CauseSynchro::Service)));
  // First call only: the next one answers.
  auto fichiers = google::lister_fichiers(client, "trashed = false", false);
  ASSERT_TRUE(fichiers);
  ASSERT_EQ(fichiers->size(), 1u);
  EXPECT_EQ((*fichiers)[0].createdTime, "2026-01-01T00:00:00.000Z");
  controle("/_faux/expirer", "{}");
  // The client still holds the expired token, so this download succeeds only if it refreshes on
  // its own.
  EXPECT_TRUE(google::telecharger_fichier(client, (*fichiers)[0].id));
  const auto etat = controle("/_faux/etat", "{}");
  EXPECT_EQ(etat.value("acces", ""), client.acces.access_token);
  EXPECT_EQ(etat["fichiers"].size(), 1u);
  // Sent without `controle`, which expects a 200: a status that is not a number must be refused.
  auto refus = http.envoyer({"POST", adresse + "/_faux/panne", {}, R"({"statut":"x"})", nullptr});
  ASSERT_TRUE(refus);
  EXPECT_EQ(refus->statut, 400);

  p.signaler(SIGTERM);
  EXPECT_EQ(p.attendre_fin(), 0);
}

}  // namespace
}  // namespace zarn::test
