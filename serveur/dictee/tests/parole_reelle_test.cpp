#include <gtest/gtest.h>

#include "kit_test/repertoire.hpp"
#include "serveur/dictee/moteur_linux.hpp"
#include "serveur/dictee/moteur_systeme.hpp"
#include "serveur/dictee/sphinx.hpp"
#include "serveur/dictee/tests/enregistrement.hpp"
#include "serveur/dictee/tests/serveur_natif.hpp"
#include "types/json.hpp"

using namespace zarn;
using namespace zarn::dictee;
using namespace std::chrono_literals;

namespace {

ReglagesMoteurLinux reglages_essai() {
  ReglagesMoteurLinux r;
  r.muet_max = 60s;  // the recording ends; the test stops the session itself
  return r;
}

struct Banc : essai::ServeurNatif {
  Banc()
      : ServeurNatif(HubDicteeNative::creer(MoteurLinux::lancer(
            std::make_shared<ReconnaisseursSphinx>(std::string(DOSSIER_MODELES_SPHINX), std::filesystem::path()),
            essai::micro_enregistre(false), reglages_essai()))) {}
};

json::Json evenement(zarn::test::FluxTest& flux) {
  auto ligne = flux.prochain();
  if (!ligne || ligne->rfind("data: ", 0) != 0) return nullptr;
  return json::Json::parse(ligne->substr(6));
}

// One session over the stream: ready, partial texts, the recording's words as the final text
// (measured), then the end measured from the stop.
void une_session(Banc& b, zarn::test::FluxTest& flux, std::uint64_t session) {
  EXPECT_EQ(b.post_json("/api/dictee/natif/commencer", R"({"langue":"en-US"})"), json::Json({{"session", session}}));
  EXPECT_EQ(evenement(flux), json::Json({{"session", session}, {"type", "pret"}}));
  std::size_t partiels = 0;
  json::Json e;
  for (;;) {
    e = evenement(flux);
    ASSERT_TRUE(e.is_object()) << "le flux s'est arrêté";
    ASSERT_EQ(e["session"], session);
    if (e["type"] != "partiel") break;
    ++partiels;
  }
  EXPECT_GT(partiels, 0u);
  ASSERT_EQ(e["type"], "final") << e.dump();
  EXPECT_EQ(e["texte"], std::string(essai::TEXTE_ENREGISTRE));
  EXPECT_TRUE(e["ms"].is_number_unsigned());
  EXPECT_EQ(b.post_json("/api/dictee/natif/arreter", "{\"session\":" + std::to_string(session) + "}"),
            json::Json({{"ok", true}}));
  e = evenement(flux);
  EXPECT_EQ(e["session"], session);
  EXPECT_EQ(e["type"], "fin");
  EXPECT_TRUE(e["ms"].is_number_unsigned());
}

}  // namespace

// Recorded English speech through the Linux engine and PocketSphinx reaches the stream as the
// expected final text; a second session reuses the recogniser and hears it again.
TEST(DicteeLinux, ParoleEnregistreeJusquAuFlux) {
  Banc b;
  zarn::test::FluxTest flux(b.serveur.port(), b.serveur.requete("GET", "/api/dictee/natif/flux"));
  ASSERT_EQ(flux.statut(), 200);

  auto etat = b.serveur.envoyer(b.serveur.requete("GET", "/api/dictee/etat"));
  ASSERT_EQ(etat.statut, 200);
  EXPECT_EQ(json::Json::parse(etat.corps)["integre"],
            json::Json({{"manque", nullptr}, {"plateforme", "linux"}, {"present", true}}));

  // French has no model here: the warm-up says so and the state keeps it.
  EXPECT_EQ(b.post_json("/api/dictee/natif/prechauffer", R"({"langue":"fr"})"),
            json::Json({{"code", "langue_absente"}, {"pret", false}}));
  EXPECT_EQ(
      json::Json::parse(b.serveur.envoyer(b.serveur.requete("GET", "/api/dictee/etat")).corps)["integre"]["manque"],
      "langue_absente");
  EXPECT_EQ(b.post_json("/api/dictee/natif/prechauffer", R"({"langue":"en"})"),
            json::Json({{"code", nullptr}, {"pret", true}}));

  une_session(b, flux, 1);
  une_session(b, flux, 2);

  EXPECT_EQ(b.post_json("/api/dictee/natif/reglage", R"({"quoi":"micro"})"), json::Json({{"ouvert", false}}));
}

// A French session fails with "langue_absente" on the stream; it never pretends to listen.
TEST(DicteeLinux, FrancaisSansModele) {
  Banc b;
  zarn::test::FluxTest flux(b.serveur.port(), b.serveur.requete("GET", "/api/dictee/natif/flux"));
  EXPECT_EQ(b.post_json("/api/dictee/natif/commencer", R"({"langue":"fr"})"), json::Json({{"session", 1}}));
  EXPECT_EQ(evenement(flux), json::Json({{"session", 1}, {"type", "erreur"}, {"code", "langue_absente"}}));
}

// The models the machine holds: Debian's English one; a folder without a complete model gives
// no engine, so the server starts without built-in dictation.
TEST(DicteeLinux, ModelesInstalles) {
  EXPECT_EQ(ReconnaisseursSphinx(std::string(DOSSIER_MODELES_SPHINX), std::filesystem::path()).langues(),
            std::vector<std::string>{"en-us"});
  zarn::test::RepertoireTemporaire vide;
  std::filesystem::create_directories(vide.chemin() / "fr-fr" / "fr-fr");  // no model files
  EXPECT_TRUE(ReconnaisseursSphinx(vide.chemin(), std::filesystem::path()).langues().empty());
  EXPECT_EQ(moteur_dictee_systeme(vide.chemin(), std::filesystem::path()), nullptr);
  EXPECT_EQ(moteur_dictee_systeme(vide.chemin() / "absent", std::filesystem::path()), nullptr);
  auto moteur = moteur_dictee_systeme(std::string(DOSSIER_MODELES_SPHINX), std::filesystem::path());
  ASSERT_NE(moteur, nullptr);
  EXPECT_EQ(moteur->plateforme(), "linux");
}
