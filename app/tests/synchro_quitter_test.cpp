// A store left behind, against the real program, the stand-in cloud and the stand-in Google: a
// device that synced once with Drive and signed out of Google goes on with the cloud alone, and the
// plain back and forth of one scene's text between two devices leaves no idea of the device's own
// superseded text and nothing waiting to be sent.
#include <gtest/gtest.h>
#include <signal.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <string>

#include "app/tests/zarn_google.hpp"
#include "app/tests/zarn_nuage.hpp"
#include "kit_test/faux_google.hpp"
#include "kit_test/faux_nuage.hpp"
#include "types/json.hpp"

using namespace zarn;
using namespace zarn::test;
using json::Json;

namespace {

const std::string TEXTE_A = "Aki quitte le village au lever du jour, sans un mot pour personne.";
const std::string TEXTE_B = "Aki reste au village et affronte enfin son père devant le conseil.";

void ecrire_scene(const ZarnGoogle& z, std::int64_t manga, std::int64_t scene, const std::string& texte) {
  z.json_de("POST", "/api/mangas/" + std::to_string(manga) + "/scenes/" + std::to_string(scene) + "/texte",
            json::ecrire(Json{{"texte", texte}, {"jour", "2026-12-15"}}));
}

TEST(QuitterUnMagasin, AllersRetoursApresUneDeconnexionDeGoogle) {
  FauxNuage nuage;
  FauxGoogle google;
  ZarnGoogle a(google, variables_compte(nuage.adresse())), b(google, variables_compte(nuage.adresse()));

  // A: a scene, one Drive sync, then Google is left.
  connecter_nuage(a, nuage);
  a.connecter(google, "code-a");
  const auto manga = a.creer_manga("Kaze");
  const std::int64_t scene =
      a.json_de("POST", "/api/mangas/" + std::to_string(manga) + "/scenes", R"({"titre":"Ouverture"})")["id"];
  ASSERT_EQ(a.json_de("POST", "/api/google/synchroniser")["erreur"], nullptr);
  ASSERT_EQ(a.json_de("POST", "/api/google/deconnexion")["connecte"], false);

  // A edits and syncs; B receives.
  ecrire_scene(a, manga, scene, TEXTE_A);
  ASSERT_EQ(a.json_de("POST", "/api/compte/synchroniser")["erreur"], nullptr);
  const std::string phrase = json::lire(a.envoyer("GET", "/api/compte/cle").corps).value()["phrase"];
  connecter_nuage(b, nuage);
  b.json_de("POST", "/api/compte/cle", json::ecrire(Json{{"phrase", phrase}}));
  ASSERT_EQ(b.json_de("POST", "/api/compte/synchroniser")["erreur"], nullptr);

  // B edits later and syncs; A syncs.
  const std::int64_t manga_b = b.json_de("GET", "/api/mangas")[0]["id"];
  const std::int64_t scene_b = b.json_de("GET", "/api/mangas/" + std::to_string(manga_b) + "/scenes")[0]["id"];
  ecrire_scene(b, manga_b, scene_b, TEXTE_B);
  ASSERT_EQ(b.json_de("POST", "/api/compte/synchroniser")["erreur"], nullptr);
  ASSERT_EQ(a.json_de("POST", "/api/compte/synchroniser")["erreur"], nullptr);

  EXPECT_EQ(a.json_de("GET", "/api/mangas/" + std::to_string(manga) + "/scenes/" + std::to_string(scene))["texte"],
            TEXTE_B);
  const auto idees = a.envoyer("GET", "/api/mangas/" + std::to_string(manga) + "/idees");
  ASSERT_EQ(idees.statut, 200);
  EXPECT_EQ(idees.corps.find("Version de l"), std::string::npos) << idees.corps;

  // Nothing waits to be sent: closing runs no last sync, and the journal holds no unsent entry.
  const auto avant = nuage.nombre_requetes();
  a.processus->signaler(SIGTERM);
  ASSERT_EQ(a.processus->attendre_fin(), 0);
  a.processus.reset();
  EXPECT_EQ(nuage.nombre_requetes(), avant);
  SQLite::Database base((a.donnees / "zarn.sqlite").string(), SQLite::OPEN_READONLY);
  EXPECT_EQ(base.execAndGet("SELECT count(*) FROM synchro_journal WHERE envoye = 0").getInt64(), 0);
  EXPECT_EQ(base.execAndGet("SELECT count(*) FROM synchro_etat WHERE cle LIKE '%:drive'").getInt64(), 0);
}

}  // namespace
