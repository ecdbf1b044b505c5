/*
 * Drives the import routes over HTTP against the whole API, from the opening of a session to its
 * validation. The usual order is open, send files, start the analysis, poll until it ends, then
 * send the edited analysis back to be written. Sessions are shared by the whole process, so the
 * tests remove those they leave open. The numbers are also tried when no session stands behind
 * them: sending, status, cancelling and starting are refused, while rereading and validating work
 * from the body alone.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "serveur/ia/tests/discussion_scriptee.hpp"
#include "serveur/import/routes.hpp"
#include "serveur/import/tests/import_outils.hpp"

using namespace zarn;
using namespace zarn::test;

namespace {

// Falls back on the whole body when there's no message in it, so a failed comparison shows what
// the server really answered.
std::string message(const ReponseTest& r) {
  auto j = json::lire(r.corps);
  return j && j->is_object() && j->contains("message") ? j->at("message").get<std::string>() : r.corps;
}

std::string cible(std::uint64_t id, const std::string& suite = {}) {
  return "/api/import/" + std::to_string(id) + suite;
}

// Polls the status route until the job has ended; the last status object.
json::Json attendre_fin(const ServeurImport& s, std::uint64_t id) {
  // The wait reads the session table directly, as the server runs in this same process; only the
  // final state goes through HTTP.
  EXPECT_TRUE(attendre_fin_import(id));
  auto r = s.get(cible(id));
  EXPECT_EQ(r.statut, 200) << r.corps;
  return *json::lire(r.corps);
}

}  // namespace

TEST(RoutesImport, EnvoiDesFichiers) {
  ServeurImport s;
  const auto id = s.ouvrir();
  const auto envoyer = [&](std::uint64_t session, const std::string& suite, const std::string& corps) {
    return s.post(cible(session, "/fichier" + suite), corps, "application/octet-stream");
  };
  struct Cas {
    std::string nom, suite, corps;
    int statut;
    std::string reponse;  // the body of a 200, or the message of a 422
  };
  // The sizes sit on both sides of two limits. One byte above 60 MiB is still read and gets a
  // refusal with a message; above `LIMITE_FICHIER_IMPORT` the body itself is too large and the
  // answer is 413. The accepted file answers "1", so the empty one sent before it wasn't counted.
  const std::vector<Cas> cas{
      {"vide", "?nom=a.txt", "", 422, "Ce fichier est vide."},
      {"60 Mio tout juste", "?nom=b.txt", std::string(60ull << 20, 'a'), 200, "1"},
      {"60 Mio et un octet", "?nom=c.txt", std::string((60ull << 20) + 1, 'a'), 422,
       "Ce fichier est trop lourd (60 Mo au plus)."},
      {"au-delà de la marge", "?nom=d.txt", std::string(LIMITE_FICHIER_IMPORT + 1, 'a'), 413, ""},
      {"nom absent", "", "x", 400, ""},
      {"nom répété", "?nom=a&nom=b", "x", 400, ""},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    auto r = envoyer(id, c.suite, c.corps);
    EXPECT_EQ(r.statut, c.statut) << r.corps.substr(0, 200);
    if (c.statut == 200) {
      EXPECT_EQ(r.corps, c.reponse);
    }
    if (c.statut == 422) {
      EXPECT_EQ(message(r), c.reponse);
    }
  }
  EXPECT_EQ(s.post("/api/import/abc/fichier?nom=a", "x", "text/plain").statut, 400);
  // Numbers this far ahead haven't been given to any session in this test.
  EXPECT_EQ(message(envoyer(id + 1000, "?nom=a", "x")), IMPORT_DISPARU);
  retirer_session_import(id);

  // Names as the interface sends them: percent escapes and "+" decoded, folders dropped.
  const auto noms = s.ouvrir();
  // "%3A" and "%5C" give "C:\docs\roman.docx", stored as "roman.docx". Below,
  // "mes+notes%2Fb+c.txt" gives "mes notes/b c.txt", stored as "b c.txt".
  ASSERT_EQ(envoyer(noms, "?nom=C%3A%5Cdocs%5Croman.docx", "PK pas vraiment").corps, "1");
  ASSERT_EQ(envoyer(noms, "?nom=mes+notes%2Fb+c.txt", "Bonjour.").corps, "2");
  ASSERT_EQ(s.post(cible(noms, "/analyser")).corps, "null");
  const auto fin = attendre_fin(s, noms);
  // A damaged file doesn't fail the job: the analysis ends normally and the trouble is noted on
  // that file, beside the readable one.
  EXPECT_EQ(fin["etat"], "fini");
  EXPECT_EQ(fin["analyse"]["fichiers"][0]["nom"], "roman.docx");
  EXPECT_EQ(fin["analyse"]["fichiers"][0]["probleme"], "import.probleme.abime");
  EXPECT_EQ(fin["analyse"]["fichiers"][1]["nom"], "b c.txt");
  retirer_session_import(noms);
}

TEST(RoutesImport, EtatsEtAnnulation) {
  ServeurImport s;
  const auto id = s.ouvrir();
  auto r = s.get(cible(id));
  // Compared as text, which fixes the order of the keys and the nulls of a session that hasn't
  // started.
  EXPECT_EQ(r.corps, R"({"etat":"attente","pourcent":0,"etape":"","detail":"","analyse":null,"erreur":null})");
  // Refusing to start without files leaves the session waiting, so it can still be cancelled next.
  EXPECT_EQ(message(s.post(cible(id, "/analyser"))), AUCUN_FICHIER);
  EXPECT_EQ(s.post(cible(id, "/annuler")).corps, "null");
  EXPECT_EQ(json::lire(s.get(cible(id)).corps)->at("etat"), "annule");
  // A cancelled session can't be started again. The refusal is the same as for one already
  // running, and it comes before the check for files, since this one has none.
  r = s.post(cible(id, "/analyser"));
  EXPECT_EQ(r.statut, 422);
  EXPECT_EQ(json::lire(r.corps)->at("code"), "refuse");
  EXPECT_EQ(message(r), ANALYSE_COMMENCEE);

  const auto fini = s.ouvrir();
  ASSERT_EQ(s.post(cible(fini, "/fichier?nom=a.txt"), "# Un\nAïko et Ren à Kyoto.\n", "text/plain").statut, 200);
  ASSERT_EQ(s.post(cible(fini, "/analyser")).statut, 200);
  auto etat = attendre_fin(s, fini);
  EXPECT_EQ(etat["etat"], "fini");
  EXPECT_EQ(etat["pourcent"], 100);
  EXPECT_EQ(etat["etape"], "import.etape.fini");
  EXPECT_TRUE(etat["analyse"].is_object());
  EXPECT_TRUE(etat["erreur"].is_null());
  // Cancelling a finished job is accepted but changes nothing: the state and its analysis remain.
  EXPECT_EQ(s.post(cible(fini, "/annuler")).corps, "null");
  EXPECT_EQ(json::lire(s.get(cible(fini)).corps)->at("etat"), "fini");
  for (const auto& suite : {std::string(), std::string("/annuler"), std::string("/analyser")}) {
    auto x = suite.empty() ? s.get(cible(fini + 1000)) : s.post(cible(fini + 1000, suite));
    EXPECT_EQ(x.statut, 422) << suite;
    EXPECT_EQ(message(x), IMPORT_DISPARU) << suite;
  }
  retirer_session_import(id);
  retirer_session_import(fini);
}

TEST(RoutesImport, RelectureParLeModele) {
  // One entity with the wrong kind and a confidence of 40, just enough for a single correction to
  // show in the answer.
  const std::string analyse =
      R"({"titre":"T","fichiers":[],"chapitres":[],"entites":[{"id":1,"garder":true,"sorte":"personnage",)"
      R"("nom":"Kyoto","alias":[],"description":"","occurrences":3,"repliques":0,"premiere":null,)"
      R"("source":{"fichier":"a.txt","chapitre":null,"texte":"À Kyoto."},"doute":null,"confiance":40,"par_ia":false}],)"
      R"("relations":[],"faits":[],"evenements":[],"images":[]})";
  {
    // A server of its own, built without a chat object, to get the answer for a missing key.
    ServeurImport sans;
    auto r = sans.post("/api/import/77/enrichir", analyse);
    EXPECT_EQ(r.statut, 503);
    EXPECT_EQ(json::lire(r.corps)->at("code"), "cle_agent");
  }
  auto modele = std::make_shared<DiscussionScriptee>();
  modele->repondre(R"({"corrections":[{"id":1,"sorte":"lieu"}]})");
  ServeurImport s(modele);
  // Session 999999 isn't open: this route works on the analysis in the body and only needs the
  // number to be well formed.
  auto r = s.post("/api/import/999999/enrichir", analyse);
  ASSERT_EQ(r.statut, 200) << r.corps;
  EXPECT_TRUE(r.corps.starts_with(R"({"analyse":{"titre":"T",)")) << r.corps;
  EXPECT_TRUE(r.corps.ends_with(R"(,"changements":["Kyoto : personnage → lieu"]})")) << r.corps;
  EXPECT_NE(r.corps.find(R"("sorte":"lieu")"), std::string::npos);
  EXPECT_NE(r.corps.find(R"("confiance":80,"par_ia":true)"), std::string::npos);

  EXPECT_EQ(s.post("/api/import/x/enrichir", analyse).statut, 400);
  auto faux = s.post("/api/import/1/enrichir", R"({"titre":"T"})");
  EXPECT_EQ(faux.statut, 422);
  EXPECT_NE(faux.corps.find("missing field `fichiers`"), std::string::npos) << faux.corps;
  // Only the good request reached the model: the bad number and the incomplete analysis were
  // refused before any call.
  EXPECT_EQ(modele->appels().size(), 1u);
}

TEST(RoutesImport, Validation) {
  ServeurImport s;
  const auto id = s.ouvrir();
  ASSERT_EQ(
      s.post(cible(id, "/fichier?nom=a.txt"), "# Un\nAïko et Ren à Kyoto. Aïko parle à Ren.\n", "text/plain").statut,
      200);
  ASSERT_EQ(s.post(cible(id, "/analyser")).statut, 200);
  auto etat = attendre_fin(s, id);
  ASSERT_EQ(etat["etat"], "fini");
  // What the status route returned is sent back as it is, so this also checks that the output of
  // one route is valid input for the other.
  const std::string analyse = json::ecrire(etat["analyse"]);

  // Refused: the session stays for another try.
  auto r = s.post(cible(id, "/valider"), R"({"manga_id":424242,"titre":"T","analyse":)" + analyse + "}");
  EXPECT_EQ(r.statut, 404) << r.corps;
  EXPECT_EQ(json::lire(r.corps)->at("code"), "introuvable");
  r = s.post(cible(id, "/valider"), R"({"titre":"  ","analyse":)" + analyse + "}");
  EXPECT_EQ(r.statut, 422);
  EXPECT_EQ(message(r), "Le titre est vide.");
  // Still 200 after two refusals, and no manga was left behind by either.
  EXPECT_EQ(s.get(cible(id)).statut, 200);
  EXPECT_EQ(s.b.entier("SELECT COUNT(*) FROM manga"), 0);

  r = s.post(cible(id, "/valider"), R"(["",)" + std::string("\"Mon histoire\",") + analyse + "]");
  EXPECT_EQ(r.statut, 422) << r.corps;  // a text where the manga id goes
  r = s.post(cible(id, "/valider"), R"({"titre":"Mon histoire","analyse":)" + analyse + "}");
  ASSERT_EQ(r.statut, 200) << r.corps;
  // Read with a parser that keeps the order of the keys, as that order is what's compared next.
  auto bilan = *json::lire_ordonne(r.corps);
  std::vector<std::string> cles;
  for (auto it = bilan.begin(); it != bilan.end(); ++it) cles.push_back(it.key());
  EXPECT_EQ(cles, (std::vector<std::string>{"manga_id", "chapitres", "scenes", "personnages", "fiches_monde",
                                            "pouvoirs", "relations", "faits", "evenements", "images"}));
  EXPECT_EQ(bilan["chapitres"], 1);
  EXPECT_EQ(s.b.entier("SELECT COUNT(*) FROM manga WHERE titre = 'Mon histoire'"), 1);
  // A validation that succeeds removes its session, which is why nothing has to be cleaned up at
  // the end.
  EXPECT_EQ(message(s.get(cible(id))), IMPORT_DISPARU);

  // The same number again still writes what it is given (into the manga just made).
  r = s.post(cible(id, "/valider"), R"({"manga_id":)" + std::to_string(bilan["manga_id"].get<std::int64_t>()) +
                                        R"(,"titre":"","analyse":)" + analyse + "}");
  ASSERT_EQ(r.statut, 200) << r.corps;
  // With a `manga_id`, a blank title isn't refused: it only names the arc, which falls back on
  // "Histoire". The count is 1 because the first validation had a title of its own.
  EXPECT_EQ(s.b.entier("SELECT COUNT(*) FROM arc WHERE titre = 'Histoire'"), 1);
}
