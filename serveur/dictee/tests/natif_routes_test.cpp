/*
 * Exercises the built-in dictation routes from HTTP request to event stream, with a scripted
 * engine in place of speech recognition. A command posted to the server reaches the engine, whose
 * events return through the hub, are punctuated, and come out as `data:` lines on the open
 * streams. The tests therefore open a stream before the command whose events they want to read.
 * The hub also keeps state that outlives a request: session numbers, the last missing requirement
 * and the timings. The last two tests leave out the server and engine, feeding events straight to
 * a hub while a recording writer on another thread plays the client.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <thread>

#include "serveur/dictee/flux.hpp"
#include "serveur/dictee/routes.hpp"
#include "serveur/dictee/tests/moteur_scripte.hpp"
#include "serveur/dictee/tests/serveur_natif.hpp"
#include "serveur/fonctionnalites.hpp"
#include "serveur/http/tests/test_commun.hpp"
#include "types/json.hpp"

using namespace zarn;
using namespace zarn::dictee;
using namespace std::chrono_literals;

namespace {

// The session stays 0 here because the scripted engine overwrites it when it plays a script. An
// event sent through `emettre` is passed on unchanged, so its session must be set by hand.
EvenementDictee ev(TypeEvenement type, std::optional<std::string> texte = {}, std::optional<std::uint64_t> ms = {}) {
  return {0, type, std::move(texte), {}, {}, ms};
}

// The texts hold spoken punctuation words, so a test can tell the engine's raw text from what the
// stream publishes. The times 35, 20 and 80 come back in the measures, so changing them here
// changes the expected lists there.
essai::ScriptDictee script_parole() {
  essai::ScriptDictee s;
  s.refus_preparer = {{"de", "langue_absente"}};
  s.a_commencer = {ev(TypeEvenement::Pret), ev(TypeEvenement::Partiel, "il pleut virgule"),
                   ev(TypeEvenement::Final, "il pleut point il fait froid", 35)};
  s.a_arreter = {ev(TypeEvenement::Final, "fin point d'exclamation", 20), ev(TypeEvenement::Fin, {}, 80)};
  s.reglages_connus = {"micro"};
  return s;
}

struct Banc : essai::ServeurNatif {
  explicit Banc(essai::ScriptDictee script = script_parole())
      : Banc(std::make_shared<essai::MoteurScripte>(std::move(script))) {}
  // The base class is initialised before the member, so the hub receives its copy of the pointer
  // before `m` is moved into `moteur`. Test and hub then share one engine, which lets a test emit
  // events and read the recorded calls.
  explicit Banc(std::shared_ptr<essai::MoteurScripte> m)
      : ServeurNatif(HubDicteeNative::creer(m)), moteur(std::move(m)) {}
  std::shared_ptr<essai::MoteurScripte> moteur;
};

// Compares name and value exactly, case included, so names must be given in the form `entetes`
// returns them.
bool entete(const zarn::test::FluxTest& f, std::string_view nom, std::string_view valeur) {
  for (const auto& [n, v] : f.entetes())
    if (n == nom && v == valeur) return true;
  return false;
}

}  // namespace

// A scripted engine drives the stream end to end: ready, partial and final texts punctuated in
// the session's language, then the end; a second stream receives the same events. Each command
// goes out the instant the stream's head is read: the stream has subscribed by then.
TEST(DicteeNative, FluxDUneSession) {
  Banc b;
  zarn::test::FluxTest flux(b.serveur.port(), b.serveur.requete("GET", "/api/dictee/natif/flux"));
  ASSERT_EQ(flux.statut(), 200);
  EXPECT_TRUE(entete(flux, "content-type", "text/event-stream"));
  EXPECT_TRUE(entete(flux, "cache-control", "no-cache"));

  EXPECT_EQ(b.post_json("/api/dictee/natif/commencer", R"({"langue":"fr-FR"})"), json::Json({{"session", 1}}));
  EXPECT_EQ(flux.prochain(), R"(data: {"session":1,"type":"pret"})");
  EXPECT_EQ(flux.prochain(), R"(data: {"session":1,"type":"partiel","texte":"il pleut,"})");
  // The word "point" becomes a full stop and also puts a capital on the next word: "il pleut point
  // il fait froid" gives "il pleut. Il fait froid".
  EXPECT_EQ(flux.prochain(), R"(data: {"session":1,"type":"final","texte":"il pleut. Il fait froid","ms":35})");

  // Opened after the three start events, so its first line is the final text caused by the stop,
  // the same as the next line of the first stream.
  zarn::test::FluxTest second(b.serveur.port(), b.serveur.requete("GET", "/api/dictee/natif/flux"));
  EXPECT_EQ(b.post_json("/api/dictee/natif/arreter", R"({"session":1})"), json::Json({{"ok", true}}));
  for (auto* f : {&flux, &second}) {
    EXPECT_EQ(f->prochain(), R"(data: {"session":1,"type":"final","texte":"fin !","ms":20})");
    EXPECT_EQ(f->prochain(), R"(data: {"session":1,"type":"fin","ms":80})");
  }

  // English for the next session; engine errors pass with their code, and set `manque` or not.
  EXPECT_EQ(b.post_json("/api/dictee/natif/commencer", R"({"langue":"EN"})"), json::Json({{"session", 2}}));
  // The script plays the same three events at every start, whatever the language. They are read
  // off here so that the next line read is the emitted partial text.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(second.prochain());
  EvenementDictee partiel = ev(TypeEvenement::Partiel, "yes comma");
  partiel.session = 2;
  b.moteur->emettre(partiel);
  EXPECT_EQ(second.prochain(), R"(data: {"session":2,"type":"partiel","texte":"yes,"})");
  for (std::string code : {"micro_refuse", "confidentialite"}) {
    EvenementDictee e{2, TypeEvenement::Erreur, {}, {}, code, {}};
    b.moteur->emettre(e);
    EXPECT_EQ(second.prochain(), R"(data: {"session":2,"type":"erreur","code":")" + code + R"("})");
  }
  // Read after both errors, so it shows the value left by "confidentialite" and says nothing about
  // the effect of "micro_refuse".
  EXPECT_EQ(b.hub->manque(), "confidentialite");
  // The engine receives bare lower-case codes: "fr-FR" arrives as "fr" and "EN" as "en".
  EXPECT_EQ(b.moteur->appels(), (std::vector<std::string>{"commencer 1 fr", "arreter 1", "commencer 2 en"}));

  // The engine's times and the start-to-ready time are kept; the interface adds its own.
  auto mesures = b.post_json("/api/dictee/natif/mesure", R"({"appui_ecoute":120,"fin_texte":null})");
  auto r = b.serveur.envoyer(b.serveur.requete("GET", "/api/dictee/natif/mesures"));
  auto m = json::Json::parse(r.corps);
  EXPECT_EQ(m["appui_ecoute_mediane"], 120);
  // Both sessions reported their final text's time.
  EXPECT_EQ(m["detail"]["fin_texte"], json::Json({35, 20, 80, 35}));
  EXPECT_EQ(m["fin_texte_mediane"], 35);
  // One entry per session, since each start was followed by a ready event.
  EXPECT_EQ(m["detail"]["moteur_ecoute"].size(), 2u);
  EXPECT_EQ(m["plateforme"], "essai");
}

// A stream sees only what is published after it opens: no replay.
TEST(DicteeNative, PasDeRejeu) {
  Banc b;
  zarn::test::FluxTest premier(b.serveur.port(), b.serveur.requete("GET", "/api/dictee/natif/flux"));
  b.post_json("/api/dictee/natif/commencer", R"({"langue":"fr"})");
  // Reading all three events first proves they were published before the late stream opens.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(premier.prochain());
  zarn::test::FluxTest tardif(b.serveur.port(), b.serveur.requete("GET", "/api/dictee/natif/flux"));
  // Session 7 was never started, yet its event is relayed. Its number differs from session 1, so a
  // replayed event would show up as the wrong first line.
  b.moteur->emettre({7, TypeEvenement::Fin, {}, {}, {}, {}});
  EXPECT_EQ(tardif.prochain(), R"(data: {"session":7,"type":"fin"})");
}

TEST(DicteeNative, Commandes) {
  Banc b;
  // The region is dropped before the engine is asked: "de-AT" becomes "de", which the script
  // refuses.
  EXPECT_EQ(b.post_json("/api/dictee/natif/prechauffer", R"({"langue":"de-AT"})"),
            json::Json::parse(R"({"code":"langue_absente","pret":false})"));
  EXPECT_EQ(b.hub->manque(), "langue_absente");
  // The unknown field `autre` is ignored, and this success clears the `langue_absente` left by the
  // refusal before it.
  EXPECT_EQ(b.post("/api/dictee/natif/prechauffer", R"({"langue":"fr","autre":1})").corps,
            R"({"code":null,"pret":true})");
  EXPECT_EQ(b.hub->manque(), std::nullopt);
  // Session numbers are not checked against a running session: both unknown ones are answered with
  // ok and passed to the engine.
  EXPECT_EQ(b.post_json("/api/dictee/natif/annuler", R"({"session":424242})"), json::Json({{"ok", true}}));
  EXPECT_EQ(b.post_json("/api/dictee/natif/arreter", R"({"session":0})"), json::Json({{"ok", true}}));
  EXPECT_EQ(b.post_json("/api/dictee/natif/reglage", R"({"quoi":"micro"})"), json::Json({{"ouvert", true}}));
  EXPECT_EQ(b.post_json("/api/dictee/natif/reglage", R"({"quoi":"langues"})"), json::Json({{"ouvert", false}}));
  EXPECT_EQ(b.moteur->appels(), (std::vector<std::string>{"preparer de", "preparer fr", "annuler 424242", "arreter 0",
                                                          "reglage micro", "reglage langues"}));

  // Bodies the JSON reader refuses never reach the engine.
  const std::pair<std::string, std::string> refus[] = {
      {"/api/dictee/natif/arreter", R"({"session":-1})"},     {"/api/dictee/natif/arreter", R"({"session":1.5})"},
      {"/api/dictee/natif/annuler", R"({"session":"1"})"},    {"/api/dictee/natif/annuler", R"({})"},
      {"/api/dictee/natif/commencer", R"({"langue":3})"},     {"/api/dictee/natif/prechauffer", "pas du json"},
      {"/api/dictee/natif/mesure", R"({"appui_ecoute":-5})"}, {"/api/dictee/natif/reglage", R"({})"},
  };
  for (const auto& [chemin, corps] : refus) {
    auto r = b.post(chemin, corps);
    EXPECT_GE(r.statut, 400) << chemin << " " << corps;
    EXPECT_LT(r.statut, 500) << chemin << " " << corps;
  }
  // Still the six calls listed above, so none of the refused bodies added one.
  EXPECT_EQ(b.moteur->appels().size(), 6u);
}

TEST(DicteeNative, MesuresDeLInterface) {
  Banc b;
  // Times of 60000 and above are dropped without an error: 59999 is kept, 60000 and 70000 are not,
  // and the reply is ok in every case.
  for (const char* corps : {R"({"appui_ecoute":59999})", R"({"appui_ecoute":60000,"fin_texte":70000})", R"({})",
                            R"({"appui_ecoute":null,"fin_texte":null})", R"({"fin_texte":250})"})
    EXPECT_EQ(b.post_json("/api/dictee/natif/mesure", corps), json::Json({{"ok", true}})) << corps;
  auto m = json::Json::parse(b.serveur.envoyer(b.serveur.requete("GET", "/api/dictee/natif/mesures")).corps);
  EXPECT_EQ(m["detail"]["appui_ecoute"], json::Json({59999}));
  EXPECT_EQ(m["detail"]["fin_texte"], json::Json({250}));

  // With the 59999 already held this makes 32 values, of which the latest 30 are kept: 59999 and 1
  // fall out, leaving 2 to 31.
  for (int i = 1; i <= 31; ++i)
    b.post_json("/api/dictee/natif/mesure", R"({"appui_ecoute":)" + std::to_string(i) + "}");
  auto r = b.serveur.envoyer(b.serveur.requete("GET", "/api/dictee/natif/mesures"));
  m = json::Json::parse(r.corps);
  std::vector<int> attendu;
  for (int i = 2; i <= 31; ++i) attendu.push_back(i);
  EXPECT_EQ(m["detail"]["appui_ecoute"], json::Json(attendu));
  // With 30 values the two middle ones are 16 and 17, and the median is the upper one, not their
  // average.
  EXPECT_EQ(m["appui_ecoute_mediane"], 17);
  EXPECT_EQ(m["moteur_ecoute_mediane"], nullptr);
}

// A machine without a built-in engine: every command answers, no session number is used up, and
// the stream is accepted all the same.
TEST(DicteeNative, SansMoteur) {
  zarn::test::ServeurEssai s(routeur_api(EtatServeur{}));
  auto post = [&](const std::string& chemin, const std::string& corps) {
    return s.envoyer(s.requete("POST", chemin, corps, {{"Content-Type", "application/json"}})).corps;
  };
  EXPECT_EQ(post("/api/dictee/natif/prechauffer", R"({"langue":"fr"})"), R"({"code":"moteur_absent","pret":false})");
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(post("/api/dictee/natif/commencer", R"({"langue":"fr"})"), R"({"code":"moteur_absent"})");
  EXPECT_EQ(post("/api/dictee/natif/arreter", R"({"session":1})"), R"({"ok":true})");
  EXPECT_EQ(post("/api/dictee/natif/annuler", R"({"session":1})"), R"({"ok":true})");
  EXPECT_EQ(post("/api/dictee/natif/reglage", R"({"quoi":"micro"})"), R"({"ouvert":false})");
  EXPECT_EQ(s.envoyer(s.requete("GET", "/api/dictee/natif/mesures")).corps,
            R"({"appui_ecoute_mediane":null,"detail":{"appui_ecoute":[],"fin_texte":[],"moteur_ecoute":[]},)"
            R"("fin_texte_mediane":null,"moteur_ecoute_mediane":null,"plateforme":""})");
  EXPECT_EQ(
      s.envoyer(s.requete("GET", "/api/dictee/etat")).corps,
      R"({"adresse_refusee":null,"disponible":false,"integre":{"manque":"moteur_absent","plateforme":"","present":false},)"
      R"("source":"aucune"})");
  zarn::test::FluxTest flux(s.port(), s.requete("GET", "/api/dictee/natif/flux"));
  EXPECT_EQ(flux.statut(), 200);
}

namespace {

// A writer that records what the stream writes; `bloquer` holds the first event until released,
// as a client that does not read would.
struct EcrivainEnregistreur final : http::EcrivainFlux {
  // The line is recorded before the wait, so a test can see that the event was taken while the
  // stream's thread is still held. The wait releases the mutex, and closing ends it as well as
  // unblocking, so a held writer can always be shut down.
  bool envoyer(std::string_view, std::string_view d) override {
    std::unique_lock l(m);
    lignes.emplace_back(d);
    cv.notify_all();
    cv.wait(l, [&] { return !bloquer || ferme; });
    return !ferme;
  }
  bool commentaire(std::string_view t) override {
    std::lock_guard l(m);
    // The colon prefix sets keep-alives apart from events, which are recorded as bare JSON; an
    // empty comment is stored as ":".
    lignes.push_back(":" + std::string(t));
    cv.notify_all();
    return !ferme;
  }
  bool ouvert() const override {
    std::lock_guard l(m);
    return !ferme;
  }
  // Returns at once with the open state, whatever duration is asked for.
  bool attendre_fin(std::chrono::milliseconds) override { return ouvert(); }
  // Counts lines since the writer was created, not new ones, and gives up with false after 10
  // seconds.
  bool attendre(std::size_t n) {
    std::unique_lock l(m);
    return cv.wait_for(l, 10s, [&] { return lignes.size() >= n; });
  }
  // `quoi` must be one of this writer's own flags, as the lock taken is this writer's. The
  // notification is what wakes a held `envoyer`.
  void fixer(bool& quoi, bool valeur) {
    std::lock_guard l(m);
    quoi = valeur;
    cv.notify_all();
  }
  mutable std::mutex m;
  std::condition_variable cv;
  std::vector<std::string> lignes;
  bool bloquer = false;
  bool ferme = false;
};

}  // namespace

// A subscriber that falls more than 256 events behind skips to the oldest still held.
TEST(DicteeNative, RetardSauteAuPlusAncien) {
  auto hub = HubDicteeNative::creer(nullptr);
  EcrivainEnregistreur e;
  e.bloquer = true;
  // The capture runs `preparer_flux_dictee` on the test's thread, before the new thread starts, so
  // the events relayed below come after it. The 10 s quiet time keeps keep-alive comments out of
  // the exact line count.
  std::thread fil([&, corps = preparer_flux_dictee(*hub, 10s)] { corps(e); });
  // The first event is taken and held by the writer; the rest pile up behind it.
  relayer_evenement_natif(hub, {0, TypeEvenement::Pret, {}, {}, {}, {}});
  ASSERT_TRUE(e.attendre(1));
  for (std::uint64_t s = 1; s < 300; ++s) relayer_evenement_natif(hub, {s, TypeEvenement::Pret, {}, {}, {}, {}});
  e.fixer(e.bloquer, false);
  // One event was already held by the writer and 299 followed. The latest 256 of those are
  // sessions 44 to 299, so 1 to 43 are skipped and 257 lines are written in all.
  ASSERT_TRUE(e.attendre(257));
  e.fixer(e.ferme, true);
  fil.join();
  ASSERT_EQ(e.lignes.size(), 257u);
  EXPECT_EQ(e.lignes[0], R"({"session":0,"type":"pret"})");
  EXPECT_EQ(e.lignes[1], R"({"session":44,"type":"pret"})");
  EXPECT_EQ(e.lignes[256], R"({"session":299,"type":"pret"})");
}

// A quiet stream sends the keep-alive comment after each quiet spell, between its events.
TEST(DicteeNative, VeilleSurUnFluxCalme) {
  auto hub = HubDicteeNative::creer(nullptr);
  EcrivainEnregistreur e;
  std::thread fil([&, corps = preparer_flux_dictee(*hub, 150ms)] { corps(e); });
  ASSERT_TRUE(e.attendre(2));
  relayer_evenement_natif(hub, {1, TypeEvenement::Fin, {}, {}, {}, {}});
  // Waits for the two first comments, the event and one more line, which shows that keep-alives
  // resume after an event.
  ASSERT_TRUE(e.attendre(4));
  e.fixer(e.ferme, true);
  fil.join();
  EXPECT_EQ(e.lignes[0], ":");
  EXPECT_EQ(e.lignes[1], ":");
  EXPECT_EQ(std::count(e.lignes.begin(), e.lignes.end(), R"({"session":1,"type":"fin"})"), 1);
  // Every line but the event must be a keep-alive; their number depends on timing, so it is taken
  // from the size.
  EXPECT_EQ(std::count(e.lignes.begin(), e.lignes.end(), ":"), static_cast<long>(e.lignes.size()) - 1);
}
