/*
 * Drives the cloud dictation routes over HTTP and checks exact statuses and bodies, what the vault
 * holds and what reached the service. Each test builds a Banc, which joins a fake transcription
 * service, a project database, an in-memory vault and a running server. A test scripts the fake's
 * next answer, sends a key or a clip, then reads the recorded requests. Those accumulate, so a
 * test that sends several clips clears them before looking at index 0. The address test alone
 * needs no server: it reads the settings straight from the environment.
 */
#include <gtest/gtest.h>

#include "noyau/journal.hpp"
#include "serveur/dictee/client_cloud.hpp"
#include "serveur/dictee/hub.hpp"
#include "serveur/dictee/tests/moteur_scripte.hpp"
#include "serveur/dictee/tests/outils_dictee.hpp"
#include "serveur/http/tests/test_commun.hpp"
#include "serveur/ia/tests/environnement_ia.hpp"
#include "serveur/projets/mangas.hpp"
#include "serveur/projets/tests/projets_outils.hpp"

using namespace zarn;
using namespace zarn::dictee;
using zarn::test::FauxTranscription;
using zarn::test::ReponseScriptee;

namespace {

// Its 22 characters fit the accepted 16 to 200, and it is distinctive enough to be searched for in
// the log.
constexpr const char* CLE = "cle-mistral-0123456789";

// A real server with a real database, cloud dictation pointed at a fake service, and the vault in
// memory.
struct Banc {
  // The order of these members matters: `dictee` is initialised by `etat_dictee()`, which uses
  // `faux` and `coffre`, so both must be declared before it. `serveur` comes last and is therefore
  // destroyed first, while what it uses still exists.
  FauxTranscription faux;
  zarn::test::BaseProjets base;
  std::shared_ptr<CoffreMemoire> coffre = std::make_shared<CoffreMemoire>();
  std::shared_ptr<EtatDictee> dictee = etat_dictee();
  std::unique_ptr<zarn::test::ServeurEssai> serveur;

  explicit Banc(TranscripteurPartage fixe = nullptr, std::shared_ptr<HubDicteeNative> hub = nullptr) {
    // A fixed engine plays the part of the one built from the environment; left null, only a key
    // in the vault can give an engine.
    dictee->moteur_fixe = std::move(fixe);
    EtatServeur e = base.etat_serveur();
    e.dictee = dictee;
    e.dictee_native = std::move(hub);
    serveur = std::make_unique<zarn::test::ServeurEssai>(routeur_api(e));
    // The default answer has spoken punctuation and a plain "kaito", so a result of "bonjour,
    // kaito." shows that the text was processed on the way back.
    faux.repondre(zarn::test::json_statut(200, R"({"text":"bonjour virgule kaito point"})"));
  }
  std::shared_ptr<EtatDictee> etat_dictee() {
    auto d = std::make_shared<EtatDictee>();
    d->coffre = coffre;
    // The settings are computed once, when the lambda is made; only the key varies from call to
    // call.
    d->fabrique = [reglages = essai::reglages_vers(faux.adresse())](std::string_view cle) {
      return client_dictee_cloud(cle, reglages);
    };
    return d;
  }
  zarn::test::ReponseTest envoyer(const std::string& methode, const std::string& cible, const std::string& corps = {},
                                  zarn::test::EntetesTest entetes = {}) const {
    return serveur->envoyer(serveur->requete(methode, cible, corps, std::move(entetes)));
  }
  zarn::test::ReponseTest cle(const std::string& cle) const {
    return envoyer("POST", "/api/dictee/cle", json::Json({{"cle", cle}}).dump(),
                   {{"Content-Type", "application/json"}});
  }
  // The default of 800 bytes is the shortest clip accepted. `requete` is glued to the path, so it
  // must bring its own "?".
  zarn::test::ReponseTest dicter(const std::string& requete, std::size_t taille = 800,
                                 zarn::test::EntetesTest entetes = {{"Content-Type", "audio/webm;codecs=opus"}}) const {
    return envoyer("POST", "/api/dictee" + requete, std::string(taille, 'a'), std::move(entetes));
  }
  std::string champ(std::size_t requete, const std::string& nom) const {
    const auto q = faux.requetes().at(requete);
    // The boundary is whatever follows the first "=" of the content type, so the request must be
    // multipart and carry that header.
    const std::string& type = *q.entete("content-type");
    for (const auto& [n, v] : zarn::test::parties_multipart(q.corps, type.substr(type.find('=') + 1)))
      if (n == nom) return v;
    // A marker that differs from an empty string, so a field not sent is told apart from one sent
    // empty.
    return "<absent>";
  }
};

std::string erreur(const std::string& code) { return R"({"code":")" + code + R"(","message":")" + code + R"("})"; }

}  // namespace

TEST(DicteeCloud, SansCle) {
  Banc b;
  // 10 bytes would be too short even with a key: getting "sans_cle" for both sizes shows that the
  // missing key is reported before the length is looked at.
  for (std::size_t taille : {10, 800}) {
    auto r = b.dicter("", taille);
    EXPECT_EQ(r.statut, 503);
    EXPECT_EQ(r.corps, erreur("sans_cle"));
  }
  EXPECT_EQ(b.faux.nombre_requetes(), 0u);
  EXPECT_EQ(b.envoyer("GET", "/api/sante").corps,
            R"({"agent_disponible":false,"dictee_disponible":false,"fournisseur_refuse":null,"ok":true})");
}

// The service's address from the environment, else its own; refused, no engine can be made.
TEST(DicteeCloud, AdresseDuService) {
  struct Cas {
    std::optional<std::string> variable;
    std::string adresse;  // empty: refused
  };
  // Surrounding spaces and the final slash are dropped. Plain http passes for the loopback address
  // but not for example.com, and a value with another scheme or none is refused.
  for (const auto& c : std::vector<Cas>{{std::nullopt, "https://api.mistral.ai"},
                                        {" http://127.0.0.1:9/ ", "http://127.0.0.1:9"},
                                        {"http://example.com:9", ""},
                                        {"ftp://127.0.0.1:9", ""},
                                        {"mistral", ""}}) {
    SCOPED_TRACE(c.variable.value_or("(absente)"));
    zarn::test::Variable v("ZARN_DICTEE_ADRESSE", c.variable);
    // A new capture for each case, so the message of an earlier refusal cannot count for this one.
    journal::Capture capture;
    const auto r = reglages_client_dictee();
    ASSERT_EQ(r.has_value(), !c.adresse.empty());
    if (r) {
      EXPECT_EQ(r->adresse, c.adresse);
    } else {
      EXPECT_EQ(r.error().variables, "ZARN_DICTEE_ADRESSE");
    }
    EXPECT_EQ(capture.contient("ZARN_DICTEE_ADRESSE refusée"), c.adresse.empty());
  }
}

// A refused address, as the start leaves it: no engine, whatever key the vault or the environment
// holds; the clip and the key go nowhere, and the state says why.
TEST(DicteeCloud, AdresseRefuseeRienNePart) {
  Banc b;
  b.dictee->adresse_refusee = "ZARN_DICTEE_ADRESSE";
  b.dictee->fabrique = nullptr;
  // Written straight into the vault, since the key route itself refuses in this state.
  b.coffre->ecrire_coffre(ENTREE_COFFRE_DICTEE, CLE);
  auto r = b.dicter("");
  EXPECT_EQ(r.statut, 503);
  EXPECT_EQ(r.corps, erreur("adresse_refusee"));
  r = b.cle("une-autre-cle-0123456789");
  EXPECT_EQ(r.statut, 503);
  EXPECT_EQ(r.corps, erreur("adresse_refusee"));
  // The refused key must not have replaced the one already stored.
  EXPECT_EQ(b.coffre->lire_coffre(ENTREE_COFFRE_DICTEE), CLE);
  EXPECT_EQ(b.envoyer("GET", "/api/dictee/etat").corps,
            R"({"adresse_refusee":"ZARN_DICTEE_ADRESSE","disponible":false,)"
            R"("integre":{"manque":"moteur_absent","plateforme":"","present":false},"source":"aucune"})");
  EXPECT_EQ(b.envoyer("GET", "/api/sante").corps,
            R"({"agent_disponible":false,"dictee_disponible":false,"fournisseur_refuse":null,"ok":true})");
  EXPECT_EQ(b.faux.nombre_requetes(), 0u);
}

// The author's key: saved trimmed in the vault and in force at once, then removed.
TEST(DicteeCloud, CleEnregistreeEtEffacee) {
  Banc b;
  auto r = b.cle(std::string("  ") + CLE + "\n");
  EXPECT_EQ(r.statut, 200);
  EXPECT_EQ(
      r.corps,
      R"({"adresse_refusee":null,"disponible":true,"integre":{"manque":"moteur_absent","plateforme":"","present":false},)"
      R"("source":"cle_utilisateur"})");
  // Read by its literal name and not through the constant: renaming the entry would leave keys
  // already saved out of reach, and this line would fail.
  EXPECT_EQ(b.coffre->lire_coffre("dictee_mistral"), CLE);
  EXPECT_EQ(b.envoyer("GET", "/api/sante").corps,
            R"({"agent_disponible":false,"dictee_disponible":true,"fournisseur_refuse":null,"ok":true})");
  ASSERT_EQ(b.dicter("").statut, 200);
  // The same running server already sends the new key, with no restart between.
  EXPECT_EQ(*b.faux.requetes()[0].entete("authorization"), std::string("Bearer ") + CLE);

  r = b.envoyer("DELETE", "/api/dictee/cle");
  EXPECT_EQ(r.statut, 200);
  EXPECT_EQ(
      r.corps,
      R"({"adresse_refusee":null,"disponible":false,"integre":{"manque":"moteur_absent","plateforme":"","present":false},)"
      R"("source":"aucune"})");
  EXPECT_EQ(b.coffre->lire_coffre("dictee_mistral"), std::nullopt);
  EXPECT_EQ(b.dicter("").statut, 503);
  EXPECT_EQ(b.envoyer("GET", "/api/sante").corps,
            R"({"agent_disponible":false,"dictee_disponible":false,"fournisseur_refuse":null,"ok":true})");
}

TEST(DicteeCloud, ClesRefusees) {
  Banc b;
  // Sixteen characters, the shortest key accepted.
  const std::string seize = "0123456789abcdef";
  // In turn: 15 characters, 201 characters, a space inside, a no-break space inside, and blanks
  // that trim to nothing.
  const std::pair<std::string, std::string> cas[] = {
      {seize.substr(1), "cle_invalide"},     {std::string(201, 'k'), "cle_invalide"},
      {"01234567 89abcdef", "cle_invalide"}, {"01234567\u00a089abcdef", "cle_invalide"},
      {"   \t  ", "cle_invalide"},
  };
  for (const auto& [cle, code] : cas) {
    auto r = b.cle(cle);
    EXPECT_EQ(r.statut, 422) << cle;
    EXPECT_EQ(r.corps, erreur(code)) << cle;
  }
  // Both limits pass: 200 characters, then 16 once the outer spaces are gone. The second key
  // replaces the first, so the vault ends up with `seize`.
  EXPECT_EQ(b.cle(std::string(200, 'k')).statut, 200);
  EXPECT_EQ(b.cle(" " + seize + " ").statut, 200);
  EXPECT_EQ(b.coffre->lire_coffre("dictee_mistral"), seize);
  // A JSON body without "cle" is a 422, whereas a body not declared as JSON is a 415.
  EXPECT_EQ(b.envoyer("POST", "/api/dictee/cle", R"({"autre":"x"})", {{"Content-Type", "application/json"}}).statut,
            422);
  EXPECT_EQ(b.envoyer("POST", "/api/dictee/cle", "cle", {{"Content-Type", "text/plain"}}).statut, 415);

  // The vault refuses: 422 "coffre", and the engine in force stays the one before.
  b.coffre->refuser_ecritures(true);
  auto r = b.cle(CLE);
  EXPECT_EQ(r.statut, 422);
  EXPECT_EQ(r.corps, erreur("coffre"));
  EXPECT_EQ(b.coffre->lire_coffre("dictee_mistral"), seize);
  ASSERT_EQ(b.dicter("").statut, 200);
  // Index 0 is this very clip: saving keys sent nothing to the service.
  EXPECT_EQ(*b.faux.requetes()[0].entete("authorization"), "Bearer " + seize);
}

// The environment's engine is the fallback once the author's key is removed.
TEST(DicteeCloud, CleDeLEnvironnement) {
  // A second fake service stands behind the environment's engine, so the text of an answer tells
  // which engine produced it.
  FauxTranscription env;
  env.repondre(zarn::test::json_statut(200, R"({"text":"de l'environnement"})"));
  auto hub = HubDicteeNative::creer(std::make_shared<essai::MoteurScripte>());
  // Set by hand to check that the state reports a reason even though an engine is present.
  hub->fixer_manque("confidentialite");
  Banc b(client_dictee_cloud("cle-environnement", essai::reglages_vers(env.adresse())), hub);
  EXPECT_EQ(
      b.envoyer("GET", "/api/dictee/etat").corps,
      R"({"adresse_refusee":null,"disponible":true,"integre":{"manque":"confidentialite","plateforme":"essai","present":true},)"
      R"("source":"environnement"})");
  ASSERT_EQ(b.cle(CLE).statut, 200);
  // The author's key takes precedence over the environment's engine while it is in the vault.
  EXPECT_EQ(b.dicter("").corps, R"({"texte":"bonjour, kaito."})");
  auto r = b.envoyer("DELETE", "/api/dictee/cle");
  EXPECT_EQ(json::Json::parse(r.corps)["source"], "environnement");
  EXPECT_EQ(json::Json::parse(r.corps)["disponible"], true);
  EXPECT_EQ(b.dicter("").corps, R"({"texte":"de l'environnement"})");
  // Clearing the reason must show as a JSON null in the state.
  hub->fixer_manque(std::nullopt);
  EXPECT_EQ(json::Json::parse(b.envoyer("GET", "/api/dictee/etat").corps)["integre"]["manque"], nullptr);
}

// A clip to text: size, media type, language, names as hints and in the text, punctuation, trim.
TEST(DicteeCloud, UnExtraitEnTexte) {
  Banc b;
  ASSERT_EQ(b.cle(CLE).statut, 200);
  auto manga = avec_base(b.base.base, [](Connexion& c) { return creer_manga(c, "Essai"); });
  ASSERT_TRUE(manga);
  // The name has a diaeresis that the fake's "kaito" lacks, so finding "Kaïto" in the text proves
  // it was fitted to the project's spelling.
  b.base.sql("INSERT INTO fiche (manga_id, genre, nom) VALUES (" + std::to_string(manga->id) +
             ", 'personnage', 'Kaïto')");

  // One byte under the minimum: refused here, before anything is sent to the service.
  auto r = b.dicter("", 799);
  EXPECT_EQ(r.statut, 422);
  EXPECT_EQ(r.corps, erreur("trop_court"));
  EXPECT_EQ(b.faux.nombre_requetes(), 0u);

  r = b.dicter("?manga=" + std::to_string(manga->id));
  EXPECT_EQ(r.statut, 200);
  EXPECT_EQ(r.corps, R"({"texte":"bonjour, Kaïto."})");
  EXPECT_EQ(b.champ(0, "context_bias"), "Kaïto");
  // The request named no language, so French is the default.
  EXPECT_EQ(b.champ(0, "language"), "fr");
  // The clip was sent as "audio/webm;codecs=opus": the parameter is dropped, and the file name's
  // extension agrees with the type.
  EXPECT_EQ(
      b.faux.requetes()[0].corps.find("filename=\"voix.webm\"\r\nContent-Type: audio/webm\r\n") != std::string::npos,
      true);

  // Without a manga, or with one that is no project: no names, no fitting.
  for (const std::string requete : {"", "?manga=987654"}) {
    // Cleared each round so that index 0 is the request just made.
    b.faux.effacer_requetes();
    EXPECT_EQ(b.dicter(requete).corps, R"({"texte":"bonjour, kaito."})");
    EXPECT_EQ(b.champ(0, "context_bias"), "<absent>");
  }

  // Media types: only a readable audio type goes on as sent.
  const std::pair<std::optional<std::string>, std::string> types[] = {
      {std::nullopt, "audio/webm"}, {"video/webm", "audio/webm"}, {"Audio/wav", "audio/webm"},
      {"audio/", "audio/"},         {"audio/wav", "audio/wav"},   {"audio/ogg; codecs=opus", "audio/ogg"},
  };
  for (const auto& [type, envoye] : types) {
    b.faux.effacer_requetes();
    zarn::test::EntetesTest entetes;
    if (type) entetes.emplace_back("Content-Type", *type);
    ASSERT_EQ(b.dicter("", 800, entetes).statut, 200) << type.value_or("sans");
    // The "aaaa" right after the blank line ties the type to the part that holds the sound, not to
    // some other field.
    EXPECT_NE(b.faux.requetes()[0].corps.find("Content-Type: " + envoye + "\r\n\r\naaaa"), std::string::npos)
        << type.value_or("sans");
  }

  // English: the service is asked in English and the text punctuated in English.
  b.faux.effacer_requetes();
  b.faux.repondre(zarn::test::json_statut(200, R"({"text":"  are you coming question mark "})"));
  // "EN-gb" is reduced to "en" despite its case and region; the outer spaces go and "question
  // mark" becomes "?".
  EXPECT_EQ(b.dicter("?langue=EN-gb").corps, R"({"texte":"are you coming?"})");
  EXPECT_EQ(b.champ(0, "language"), "en");

  // Not a number, each parameter given twice, and a decimal: all are refused while the query is
  // read.
  for (const std::string requete : {"?manga=abc", "?manga=1&manga=2", "?langue=fr&langue=en", "?manga=1.5"})
    EXPECT_EQ(b.dicter(requete).statut, 400) << requete;
}

TEST(DicteeCloud, EchecsDuService) {
  Banc b;
  ASSERT_EQ(b.cle(CLE).statut, 200);
  struct Cas {
    ReponseScriptee reponse;
    int statut;
    std::string code;
  };
  auto lent = zarn::test::json_statut(200, R"({"text":"trop tard"})");
  // The answer itself is valid; only its lateness makes it "hors_ligne", so this delay must stay
  // longer than the test client's timeout.
  lent.delai = std::chrono::milliseconds(2500);
  // 401 and 403 both become 401 "cle_refusee", and 429 stays 429. A 500 or a body that is not JSON
  // gives 502 "echec", and a successful answer with blank text gives 422 "vide".
  const Cas cas[] = {
      {zarn::test::json_statut(401, "{}"), 401, "cle_refusee"},
      {zarn::test::json_statut(403, "{}"), 401, "cle_refusee"},
      {zarn::test::json_statut(429, "{}"), 429, "quota"},
      {zarn::test::json_statut(500, "{}"), 502, "echec"},
      {ReponseScriptee::texte("<html>"), 502, "echec"},
      {lent, 502, "hors_ligne"},
      {zarn::test::json_statut(200, R"({"text":"   "})"), 422, "vide"},
      {zarn::test::json_statut(200, R"({"text":""})"), 422, "vide"},
  };
  for (const auto& c : cas) {
    // All cases share one bench, so this also checks that a failure, even a refused key, does not
    // keep the next clip from being sent.
    b.faux.repondre(c.reponse);
    auto r = b.dicter("");
    EXPECT_EQ(r.statut, c.statut) << c.code;
    EXPECT_EQ(r.corps, erreur(c.code));
  }
}

TEST(DicteeCloud, ServiceInjoignable) {
  const zarn::test::PortFerme ferme;
  ASSERT_NE(ferme.port(), 0);
  // The fixed engine supplies the key, so the vault can stay empty. A refused connection must give
  // the same code as a late answer.
  Banc b(client_dictee_cloud(CLE, essai::reglages_vers(essai::adresse_fermee(ferme))));
  auto r = b.dicter("");
  EXPECT_EQ(r.statut, 502);
  EXPECT_EQ(r.corps, erreur("hors_ligne"));
}

// Neither the key nor what was dictated reaches the log, even with every level on.
TEST(DicteeCloud, RienDeSecretDansLeJournal) {
  // Starts before the bench, so what is logged while the server is being built is searched too.
  journal::Capture capture;
  Banc b;
  b.faux.repondre(zarn::test::json_statut(200, R"({"text":"mot de passe confidentiel"})"));
  ASSERT_EQ(b.cle(CLE).statut, 200);
  ASSERT_EQ(b.dicter("").statut, 200);
  // A failing call as well, since an error path is where a message could quote the request or the
  // answer.
  b.faux.repondre(zarn::test::json_statut(500, R"({"detail":"x"})"));
  ASSERT_EQ(b.dicter("").statut, 502);
  EXPECT_TRUE(capture.contient("dictée : Voxtral répond 500"));
  // Guards the two checks below, which an empty capture would satisfy without proving anything.
  EXPECT_FALSE(capture.evenements().empty());
  EXPECT_FALSE(capture.contient(CLE));
  EXPECT_FALSE(capture.contient("confidentiel"));
}
