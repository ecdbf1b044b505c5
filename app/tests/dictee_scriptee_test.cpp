// The test program with a scripted built-in dictation engine, started as a process: the start
// hands the engine to the hub, the cloud engine comes from MISTRAL_API_KEY and its service from
// ZARN_DICTEE_ADRESSE; neither the key nor a dictated text reaches the log.
#include <gtest/gtest.h>

#include "kit_test/client_http.hpp"
#include "kit_test/faux_transcription.hpp"
#include "kit_test/repertoire.hpp"
#include "kit_test/zarn_lance.hpp"

using namespace zarn::test;

TEST(ProgrammeDicteeScriptee, MoteurScripteEtCleDeLEnvironnement) {
  FauxTranscription mistral;
  mistral.repondre(json_statut(200, R"({"text":"oui virgule merci"})"));
  RepertoireTemporaire d;
  const std::string script =
      R"({"preparer":{"de":"langue_absente"},"commencer":[{"type":"pret"},{"type":"partiel","texte":"bonjour virgule"}],)"
      R"("arreter":[{"type":"final","texte":"bonjour point","ms":20},{"type":"fin"}]})";
  Processus zarn(binaire_zarn().parent_path() / "zarn_essai_dictee", {},
                 {{"ZARN_DONNEES", d.chemin().string()},
                  {"ZARN_PORT", "0"},
                  {"NO_COLOR", "1"},
                  {"ZARN_JOURNAL", "trace"},
                  {"ZARN_COFFRE", "memoire"},
                  {"ZARN_OUVREUR", "journal"},
                  {"MISTRAL_API_KEY", " cle-de-l-environnement "},
                  {"ZARN_DICTEE_ADRESSE", mistral.adresse() + "/"},
                  {"ZARN_DICTEE_SCRIPT", script}});
  auto adresse = attendre_banniere(zarn);
  ASSERT_TRUE(adresse) << zarn.sortie() << zarn.erreurs();
  const EntetesTest jeton = {{"x-zarn-jeton", adresse->jeton}};
  auto requete = [&](std::string methode, std::string cible, std::string corps = {}, EntetesTest entetes = {}) {
    RequeteTest r;
    r.methode = std::move(methode);
    r.cible = std::move(cible);
    r.corps = std::move(corps);
    r.entetes = jeton;
    for (auto& e : entetes) r.entetes.push_back(std::move(e));
    return r;
  };
  const EntetesTest json = {{"Content-Type", "application/json"}};

  auto etat = envoyer_http(adresse->port, requete("GET", "/api/dictee/etat"));
  EXPECT_EQ(
      etat.corps,
      R"({"adresse_refusee":null,"disponible":true,"integre":{"manque":null,"plateforme":"essai","present":true},)"
      R"("source":"environnement"})");
  EXPECT_EQ(
      envoyer_http(adresse->port, requete("POST", "/api/dictee/natif/prechauffer", R"({"langue":"de"})", json)).corps,
      R"({"code":"langue_absente","pret":false})");

  // The scripted engine answers the commands (its events are the stream tests' business).
  EXPECT_EQ(
      envoyer_http(adresse->port, requete("POST", "/api/dictee/natif/commencer", R"({"langue":"fr"})", json)).corps,
      R"({"session":1})");
  EXPECT_EQ(envoyer_http(adresse->port, requete("POST", "/api/dictee/natif/arreter", R"({"session":1})", json)).corps,
            R"({"ok":true})");
  auto mesures = envoyer_http(adresse->port, requete("GET", "/api/dictee/natif/mesures"));
  EXPECT_NE(mesures.corps.find(R"("moteur_ecoute":[)"), std::string::npos) << mesures.corps;
  EXPECT_NE(mesures.corps.find(R"("fin_texte":[20])"), std::string::npos) << mesures.corps;

  auto texte = envoyer_http(
      adresse->port, requete("POST", "/api/dictee?langue=fr", std::string(900, 'a'), {{"Content-Type", "audio/ogg"}}));
  EXPECT_EQ(texte.statut, 200);
  EXPECT_EQ(texte.corps, R"({"texte":"oui, merci"})");
  ASSERT_EQ(mistral.nombre_requetes(), 1u);
  EXPECT_EQ(*mistral.requetes()[0].entete("authorization"), "Bearer cle-de-l-environnement");
  // The line is written before the measure is answered, but read from the pipe on its own time.
  EXPECT_TRUE(zarn.attendre_ligne("dictée intégrée : appel → écoute")) << zarn.sortie();
  EXPECT_EQ(zarn.sortie().find("cle-de-l-environnement"), std::string::npos);
  EXPECT_EQ(zarn.sortie().find("merci"), std::string::npos);
}
