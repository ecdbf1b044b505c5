/*
 * Drives the sign-in from the opened link to the stored key, against a scripted local marketplace,
 * an in-memory vault and an opener that records links. Banc::commencer starts an attempt and
 * passes the link's challenge to FausseMarche, which checks the verifier of each exchange it
 * receives; it therefore has to run before the return is played. The tests then call
 * retour_connexion_ia directly and look at its outcome, the number of requests, the status and the
 * vault. The last one runs two returns on separate threads.
 */
#include "serveur/mon_ia/connexion.hpp"

#include <sodium.h>

#include <fstream>
#include <future>

#include <gtest/gtest.h>

#include "kit_test/faux_serveur.hpp"
#include "kit_test/repertoire.hpp"
#include "kit_test/sonde_pool.hpp"
#include "serveur/ia/tests/environnement_ia.hpp"

namespace zarn {
namespace {

using test::json_statut;

using json::Json;
using test::FauxServeur;
using test::ReponseScriptee;
using test::RequeteRecue;

// The S256 transform of PKCE, computed here apart from the code under test. The 32 hash bytes
// become 43 characters and a closing zero, which fit in b.
std::string sha256_base64url(const std::string& t) {
  unsigned char h[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(h, reinterpret_cast<const unsigned char*>(t.data()), t.size());
  char b[64];
  sodium_bin2base64(b, sizeof b, h, sizeof h, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  return b;
}

// Returns the raw value, without percent-decoding. The "=" in the search keeps "code_challenge"
// from matching "code_challenge_method". For the last parameter find gives npos, and substr stops
// at the end of the link.
std::string parametre(const std::string& lien, const std::string& nom) {
  const auto debut = lien.find(nom + "=");
  if (debut == std::string::npos) return "";
  const auto v = debut + nom.size() + 1;
  return lien.substr(v, lien.find('&', v) - v);
}

// The marketplace's key exchange: checks the verifier against the challenge of the link.
struct FausseMarche {
  std::string defi;  // set once the link is known
  // The answer once the checks are done; tests replace it to script refusals and odd bodies.
  std::function<ReponseScriptee(const RequeteRecue&)> reponse = [](const RequeteRecue&) {
    return json_statut(200, R"({"key":"sk-or-v1-abc"})");
  };
  std::vector<std::string> erreurs;
  // Declared last and so destroyed first: its handler uses the members above.
  FauxServeur serveur;
  FausseMarche() {
    serveur.par_defaut([this](const RequeteRecue& q) { return verifier(q); });
  }
  // A failed check is noted in `erreurs` and the scripted answer is sent all the same, so a test
  // has to look at `erreurs` to notice it.
  ReponseScriptee verifier(const RequeteRecue& q) {
    if (q.methode != "POST" || q.cible != "/api/v1/auth/keys") erreurs.push_back("cible " + q.cible);
    if (q.entete("authorization")) erreurs.push_back("authorization envoyé");
    auto corps = Json::parse(q.corps);
    // Compared as raw text because parsing would lose the order of the keys: code, then method,
    // then verifier.
    if (q.corps.rfind("{\"code\":", 0) != 0 ||
        q.corps.find(R"(,"code_challenge_method":"S256","code_verifier":")") == std::string::npos)
      erreurs.push_back("corps " + q.corps);
    // Hashing the verifier that was sent must give back the challenge the link carried.
    if (sha256_base64url(corps["code_verifier"].get<std::string>()) != defi) erreurs.push_back("vérificateur");
    return reponse(q);
  }
};

struct Banc {
  test::RepertoireTemporaire rep;
  std::shared_ptr<CoffreMemoire> coffre = std::make_shared<CoffreMemoire>();
  std::shared_ptr<OuvreurJournal> ouvreur = std::make_shared<OuvreurJournal>();
  FausseMarche marche;
  EtatMonIaPartage etat;
  Banc() {
    // The variable must be set before creer_etat_mon_ia, which takes the marketplace's base from
    // it. 4710 is the port that comes back in the link's callback address.
    test::Variable v("ZARN_OPENROUTER_ADRESSE", marche.serveur.adresse());
    etat = creer_etat_mon_ia(rep.chemin() / "ia.json", coffre, ouvreur, 4710);
  }
  // A second call starts a new attempt and replaces the expected challenge as well, so `defi`
  // follows the latest link.
  std::string commencer() {
    demander_connexion_ia(*etat);
    auto s = statut();
    EXPECT_EQ(s["connexion_en_attente"], true);
    const std::string lien = s["lien_connexion"];
    marche.defi = parametre(lien, "code_challenge");
    return lien;
  }
  // Goes through the written JSON text, so the tests see the nulls and booleans a client would
  // get.
  Json statut() const { return Json::parse(json::ecrire(json::JsonOrdonne(etat_mon_ia(*etat)))); }
};

// What the return route shows: the page of success or of failure.
std::string page(IssueRetour issue) { return issue == IssueRetour::Reussi ? "ok" : "échec"; }

// The whole successful path, with the exact form of the link, the request and the settings file.
TEST(ConnexionIa, LienOuvertPuisRetourStockeLaCle) {
  Banc b;
  const std::string lien = b.commencer();
  ASSERT_EQ(b.ouvreur->liens(), std::vector<std::string>{lien});
  const std::string prefixe = b.marche.serveur.adresse() +
                              "/auth?callback_url=http%3A%2F%2F127.0.0.1%3A4710%2Fapi%2Fia%2Fretour&code_challenge=";
  ASSERT_EQ(lien.rfind(prefixe, 0), 0u) << lien;
  const std::string defi = parametre(lien, "code_challenge");
  const std::string state = parametre(lien, "state");
  EXPECT_NE(lien.find("&code_challenge_method=S256&state="), std::string::npos);
  // 43 is the length of a SHA-256 hash in unpadded base64url. The verifier's 64 characters lie
  // within the 43 to 128 that PKCE allows.
  EXPECT_EQ(defi.size(), 43u);
  EXPECT_EQ(state.size(), 22u);
  EXPECT_EQ(b.etat->champs.verificateur->size(), 64u);
  // These characters belong to plain base64 and would need escaping in a URL.
  for (const auto& t : {defi, state, *b.etat->champs.verificateur})
    EXPECT_EQ(t.find_first_of("+/="), std::string::npos) << t;

  EXPECT_EQ(page(retour_connexion_ia(*b.etat, std::string("code-1"), state)), "ok");
  // The message is evaluated only on failure, so front() is not called on an empty list.
  EXPECT_TRUE(b.marche.erreurs.empty()) << b.marche.erreurs.front();
  EXPECT_EQ(b.marche.serveur.nombre_requetes(), 1u);
  EXPECT_EQ(Json::parse(b.marche.serveur.requetes()[0].corps)["code"], "code-1");
  EXPECT_EQ(b.coffre->lire_coffre(ENTREE_MON_IA), "sk-or-v1-abc");
  std::ifstream f(b.rep.chemin() / "ia.json");
  // No model had been chosen, so the sign-in writes the free router as the text model and leaves
  // the image model null.
  EXPECT_EQ(Json::parse(f), Json::parse(R"({"modele":"openrouter/free","modele_image":null})"));
  auto s = b.statut();
  EXPECT_EQ(s["connecte"], true);
  EXPECT_EQ(s["modele"], "openrouter/free");
  EXPECT_EQ(s["connexion_en_attente"], false);
  EXPECT_TRUE(s["lien_connexion"].is_null());
  EXPECT_TRUE(s["erreur"].is_null());
}

// The choice is set in memory only; the sign-in must write it to the file instead of the default
// router.
TEST(ConnexionIa, UnModeleDejaChoisiEstGarde) {
  Banc b;
  b.etat->champs.modele = "a/b:free";
  const std::string state = parametre(b.commencer(), "state");
  EXPECT_EQ(page(retour_connexion_ia(*b.etat, std::string("c"), state)), "ok");
  std::ifstream f(b.rep.chemin() / "ia.json");
  EXPECT_EQ(Json::parse(f)["modele"], "a/b:free");
}

// Each row plays one return and tells whether the attempt survives it. A 403 with the right state
// ends the attempt, while an unusable 200 body or a marketplace that is down keeps it. An empty
// code or one of 512 bytes fails before any request; 511 bytes still pass.
TEST(ConnexionIa, IssuesDuRetour) {
  enum class Etat { Bon, Autre, Absent };
  struct Cas {
    const char* nom;
    bool tentative;
    Etat state;
    std::optional<std::string> code;
    std::function<ReponseScriptee(const RequeteRecue&)> reponse;  // null: the marketplace is down
    IssueRetour issue;
    // Requests that reach the fake marketplace: the offline row counts 0 because its base points
    // elsewhere.
    std::size_t requetes;
    bool tentative_gardee;
  };
  auto rep = [](int statut, std::string corps) {
    return [=](const RequeteRecue&) { return json_statut(statut, corps); };
  };
  const auto cle = rep(200, R"({"key":"sk"})");
  const Cas cas[] = {
      {"aucune tentative", false, Etat::Bon, "c", cle, IssueRetour::Inattendue, 0, false},
      {"autre state", true, Etat::Autre, "c", cle, IssueRetour::Inattendue, 0, true},
      {"sans state", true, Etat::Absent, "c", cle, IssueRetour::Reussi, 1, false},
      {"sans state ni tentative", false, Etat::Absent, "c", cle, IssueRetour::Inattendue, 0, false},
      {"sans code", true, Etat::Bon, std::nullopt, cle, IssueRetour::Echouee, 0, true},
      {"code vide", true, Etat::Bon, "", cle, IssueRetour::Echouee, 0, true},
      {"code de 512 octets", true, Etat::Bon, std::string(512, 'c'), cle, IssueRetour::Echouee, 0, true},
      {"code de 511 octets", true, Etat::Bon, std::string(511, 'c'), cle, IssueRetour::Reussi, 1, false},
      {"refus 403", true, Etat::Bon, "c", rep(403, R"({"key":"sk"})"), IssueRetour::Echouee, 1, false},
      // Any page can send a return without state: its refused code leaves the sign-in pending.
      {"sans state, refus 400", true, Etat::Absent, "c", rep(400, "{}"), IssueRetour::Echouee, 1, true},
      {"réponse pas JSON", true, Etat::Bon, "c", rep(200, "<html>"), IssueRetour::Echouee, 1, true},
      {"clé blanche", true, Etat::Bon, "c", rep(200, R"({"key":"   "})"), IssueRetour::Echouee, 1, true},
      {"clé pas texte", true, Etat::Bon, "c", rep(200, R"({"key":5})"), IssueRetour::Echouee, 1, true},
      {"pas un objet", true, Etat::Bon, "c", rep(200, R"(["sk"])"), IssueRetour::Echouee, 1, true},
      {"hors ligne", true, Etat::Bon, "c", nullptr, IssueRetour::HorsLigne, 0, true},
  };
  for (const auto& c : cas) {
    // A new bench for each row, so request counts, vault and attempt start afresh.
    Banc b;
    std::string state = "inconnu";
    if (c.tentative) state = parametre(b.commencer(), "state");
    // A marker that shows what the return does to `erreur`: an unexpected return leaves it, a
    // success clears it, another failure replaces it. It is set after commencer because a
    // successful start clears the field.
    noter_erreur_mon_ia(*b.etat, "avant");
    if (c.reponse)
      b.marche.reponse = c.reponse;
    else
      b.etat->base = "http://127.0.0.1:1";  // nothing listens there
    std::optional<std::string> s;
    if (c.state == Etat::Bon) s = state;
    // Same length as the real state, so the refusal rests on the content.
    if (c.state == Etat::Autre) s = std::string(state.size(), 'A');
    auto issue = retour_connexion_ia(*b.etat, c.code, s);
    EXPECT_EQ(issue, c.issue) << c.nom;
    EXPECT_EQ(b.marche.serveur.nombre_requetes(), c.requetes) << c.nom;
    auto st = b.statut();
    EXPECT_EQ(st["connexion_en_attente"], c.tentative_gardee) << c.nom;
    if (c.issue == IssueRetour::Inattendue)
      EXPECT_EQ(st["erreur"], "avant") << c.nom;
    else if (c.issue == IssueRetour::Reussi)
      EXPECT_TRUE(st["erreur"].is_null()) << c.nom;
    else
      EXPECT_EQ(st["erreur"], std::string(code_issue_retour(c.issue))) << c.nom;
    // The key reaches the vault on success and in no other row.
    EXPECT_EQ(b.coffre->lire_coffre(ENTREE_MON_IA).has_value(), c.issue == IssueRetour::Reussi) << c.nom;
  }
}

// The marketplace grants the key but the vault refuses to store it. The attempt is dropped, the
// account stays unlinked and no settings file is written.
TEST(ConnexionIa, CoffreQuiRefuseOublieLaTentative) {
  Banc b;
  const std::string state = parametre(b.commencer(), "state");
  b.coffre->refuser_ecritures(true);
  EXPECT_EQ(page(retour_connexion_ia(*b.etat, std::string("c"), state)), "échec");
  auto s = b.statut();
  EXPECT_EQ(s["erreur"], "coffre");
  EXPECT_EQ(s["connexion_en_attente"], false);
  EXPECT_EQ(s["connecte"], false);
  EXPECT_FALSE(std::filesystem::exists(b.rep.chemin() / "ia.json"));
}

// A failed connection keeps the attempt and its verifier, so the same code and state go through
// once the base is restored.
TEST(ConnexionIa, HorsLignePuisNouvelEssaiAvecLeMemeCode) {
  Banc b;
  const std::string state = parametre(b.commencer(), "state");
  const std::string base = *b.etat->base;
  b.etat->base = "http://127.0.0.1:1";
  EXPECT_EQ(retour_connexion_ia(*b.etat, std::string("c"), state), IssueRetour::HorsLigne);
  b.etat->base = base;
  EXPECT_EQ(retour_connexion_ia(*b.etat, std::string("c"), state), IssueRetour::Reussi);
}

TEST(ConnexionIa, UneSecondeTentativeRemplaceLaPremiere) {
  Banc b;
  const std::string premier = parametre(b.commencer(), "state");
  const std::string second = parametre(b.commencer(), "state");
  ASSERT_NE(premier, second);
  EXPECT_EQ(b.ouvreur->liens().size(), 2u);
  // The first state no longer matches: it is refused without a request, and the second attempt
  // stays usable.
  EXPECT_EQ(retour_connexion_ia(*b.etat, std::string("c"), premier), IssueRetour::Inattendue);
  EXPECT_EQ(b.marche.serveur.nombre_requetes(), 0u);
  EXPECT_EQ(retour_connexion_ia(*b.etat, std::string("c"), second), IssueRetour::Reussi);
}

// A stranger's return without state (any page can send one) whose code the marketplace is still
// weighing when the author's own return comes: the author's waits for that outcome, lending its
// pool seat meanwhile, then signs in.
TEST(ConnexionIa, LeRetourDeLAuteurAttendLEchangeEnCours) {
  Banc b;
  const std::string state = parametre(b.commencer(), "state");
  // The code decides the answer, so the outcomes do not depend on which request is served first.
  b.marche.reponse = [](const RequeteRecue& q) {
    if (Json::parse(q.corps)["code"] == "etranger") return json_statut(400, R"({"error":"code inconnu"})");
    return json_statut(200, R"({"key":"sk-or-v1-abc"})");
  };
  // Answers are held back before either thread starts, which keeps the stranger's exchange in
  // flight until liberer.
  b.marche.serveur.retenir();
  test::SondePool sonde;
  auto en_attente = sonde.attente.get_future();
  auto etranger = std::async(std::launch::async,
                             [&] { return retour_connexion_ia(*b.etat, std::string("etranger"), std::nullopt); });
  // Waiting for one received request makes sure the stranger's exchange came first; otherwise the
  // author's could take its place. The probe is attached inside this thread, since this is the
  // wait to be observed.
  auto auteur = std::async(std::launch::async, [&] {
    // Once the stranger's exchange is under way.
    b.marche.serveur.attendre_requetes(1);
    rattacher_au_pool(&sonde);
    return retour_connexion_ia(*b.etat, std::string("vrai"), state);
  });
  // Bounded only so that a return that does not wait cannot hang the test.
  const bool a_attendu = en_attente.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  // Released before any check or get(): with the answers still held, both futures would block,
  // even in their destructors.
  b.marche.serveur.liberer();
  EXPECT_TRUE(a_attendu);
  // The stranger's refused code leaves the attempt pending, so the author's return can still make
  // its own exchange: two requests in all.
  EXPECT_EQ(etranger.get(), IssueRetour::Echouee);
  EXPECT_EQ(auteur.get(), IssueRetour::Reussi);
  EXPECT_EQ(b.marche.serveur.nombre_requetes(), 2u);
  // Empty means that both requests carried the verifier of the one attempt.
  EXPECT_TRUE(b.marche.erreurs.empty());
  const auto s = b.statut();
  EXPECT_EQ(s["connecte"], true);
  EXPECT_EQ(s["connexion_en_attente"], false);
  // The author's success also clears the error left by the stranger's refusal.
  EXPECT_TRUE(s["erreur"].is_null());
}

}  // namespace
}  // namespace zarn
