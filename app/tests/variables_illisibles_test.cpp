// Every variable the program reads, set to bytes that are not UTF-8, as the real program starts
// with it: never taken for an unset one. The port and the data folder stop the start with a
// message (the data folder also when it is set but empty); every service such a variable sets
// stays off and says why, in the log (by the variable's name, never its value) and in its status;
// and nothing goes out: every outside call would go through the proxy, a fake that counts what
// comes. The address variables are in adresses_refusees_test.cpp, with the other refused
// addresses.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "kit_test/faux_serveur.hpp"
#include "kit_test/processus.hpp"
#include "kit_test/repertoire.hpp"
#include "kit_test/zarn_lance.hpp"
#include "types/json.hpp"

using namespace zarn;
using namespace zarn::test;
using json::Json;
namespace fs = std::filesystem;

namespace {

// "été" in Latin-1: a value a misconfigured shell may well hand over.
const std::string ILLISIBLE = "\xE9t\xE9";

std::string ligne_illisible(const std::string& variable, const std::string& suite) {
  return variable + " illisible (valeur illisible : ce n'est pas du texte UTF-8) : " + suite;
}

}  // namespace

TEST(VariablesIllisibles, LeDossierEtLePortArretentLeDemarrage) {
  RepertoireTemporaire d;
  const std::string DONNEES = "donnez le dossier de données en UTF-8 dans ZARN_DONNEES, ou corrigez la variable";
  struct Cas {
    std::string variable;
    bool sans_dossier;  // ZARN_DONNEES unset, so that the variable decides
    std::string valeur;
    std::string ligne;  // what stops the start
  };
  const std::vector<Cas> cas{
      {"ZARN_PORT", false, ILLISIBLE,
       ligne_illisible("ZARN_PORT",
                       "donnez un nombre de 0 à 65535 (0 : n'importe quel port libre), ou retirez la "
                       "variable pour le port 4710")},
      {"ZARN_DONNEES", false, ILLISIBLE, ligne_illisible("ZARN_DONNEES", DONNEES)},
      {"XDG_DATA_HOME", true, ILLISIBLE, ligne_illisible("XDG_DATA_HOME", DONNEES)},
      {"HOME", true, ILLISIBLE, ligne_illisible("HOME", DONNEES)},
      // Set but empty is no more taken for unset than a value that does not read.
      {"ZARN_DONNEES", false, "",
       "ZARN_DONNEES vide : donnez-y le chemin du dossier de données, ou retirez la variable pour le dossier par "
       "défaut"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.variable + "=" + c.valeur);
    auto variables = environnement_zarn(d.chemin() / "donnees");
    if (c.sans_dossier) variables.erase("ZARN_DONNEES");
    // Where the default folders would be, were the variable taken for unset.
    if (c.variable != "HOME") variables["HOME"] = (d.chemin() / "maison").string();
    variables[c.variable] = c.valeur;
    Processus zarn(binaire_zarn(), {}, variables);
    EXPECT_EQ(zarn.attendre_fin(std::chrono::seconds(20)), 1);
    EXPECT_EQ(zarn.erreurs(), "Error: " + c.ligne + "\n");
    EXPECT_EQ(zarn.sortie().find(BANNIERE_ZARN), std::string::npos);
    EXPECT_FALSE(fs::exists(d.chemin() / "donnees"));
    EXPECT_FALSE(fs::exists(d.chemin() / "maison"));
  }
}

TEST(VariablesIllisibles, ChaqueServiceResteCoupeEtDitPourquoi) {
  FauxServeur mandataire;  // the way out to every other address
  const std::string SANS_AGENT = "Zarn démarre sans agent, et aucun autre n'est pris à sa place";
  // The agent stays off, says so in the probe, and answers nothing; no other kind or key stood in.
  const auto sans_agent = [](const ZarnLance& z) {
    const auto sante = z.json_de("GET", "/api/sante");
    EXPECT_EQ(sante["agent_disponible"], false);
    EXPECT_EQ(sante["fournisseur_refuse"], "variable_illisible");
    const auto aide =
        z.envoyer("POST", "/api/aide", R"({"lieu":"Fiche","echanges":[{"de_l_auteur":true,"texte":"Qui est Rin ?"}]})");
    EXPECT_EQ(aide.statut, 503) << aide.corps;
    EXPECT_NE(aide.corps.find(R"("code":"cle_agent")"), std::string::npos) << aide.corps;
    EXPECT_EQ(z.processus->sortie().find("Agent branché"), std::string::npos);
  };
  const auto sans_google = [](const ZarnLance& z) {
    const auto s = z.json_de("POST", "/api/google/connexion");
    EXPECT_EQ(s["configure"], false);
    EXPECT_EQ(s["lien_connexion"], nullptr);
  };
  struct Cas {
    std::string variable;
    VariablesZarn besoins;  // what would otherwise set the service up, in its place
    std::string suite;      // the log line's end
    std::function<void(const ZarnLance&)> verifier;
  };
  const VariablesZarn AUTRE_CLE{{"OPENROUTER_API_KEY", "sk-or-essai"}};
  const VariablesZarn CLIENT_GOOGLE{{"ZARN_GOOGLE_CLIENT_ID", "client-essai"},
                                    {"ZARN_GOOGLE_CLIENT_SECRET", "secret-essai"},
                                    {"ZARN_GOOGLE_CLIENT_ID_ANDROID", "android-essai"}};
  std::vector<Cas> cas{
      {"ZARN_FOURNISSEUR", {{"MISTRAL_API_KEY", "m-essai"}}, SANS_AGENT, sans_agent},
      {"ZARN_FOURNISSEUR_CLE",
       {{"ZARN_FOURNISSEUR", "openai"}, {"OPENAI_API_KEY", "sk-essai"}},
       SANS_AGENT,
       sans_agent},
      {"ZARN_MODELE_PETIT", AUTRE_CLE, SANS_AGENT, sans_agent},
      {"ZARN_MODELE_GRAND", AUTRE_CLE, SANS_AGENT, sans_agent},
      {"MISTRAL_API_KEY", AUTRE_CLE, SANS_AGENT,
       [&](const ZarnLance& z) {
         sans_agent(z);
         // Nor is it the cloud dictation's key.
         const auto journal = z.processus->sortie();
         EXPECT_NE(journal.find(ligne_illisible("MISTRAL_API_KEY",
                                                "la dictée en ligne ne s'en sert pas ; seule la "
                                                "clé rangée depuis les réglages peut servir")),
                   std::string::npos)
             << journal;
         EXPECT_EQ(z.json_de("GET", "/api/dictee/etat")["disponible"], false);
         const auto dictee = z.envoyer("POST", "/api/dictee?langue=fr", std::string(800, 'a'));
         EXPECT_EQ(dictee.statut, 503) << dictee.corps;
       }},
      {"ZARN_SPOTIFY_CLIENT_ID",
       {},
       "Spotify reste sans identifiant, et celui de spotify-client-id.txt n'est pas pris à sa place",
       [](const ZarnLance& z) {
         const auto s = z.json_de("POST", "/api/musique/spotify/connexion");
         EXPECT_EQ(s["disponible"], false);
         EXPECT_EQ(s["erreur"], "pas_inscrit");
         EXPECT_EQ(s["lien_connexion"], nullptr);
       }},
      {"ZARN_DICTEE_MODELES",
       {},
       "pas de dictée intégrée, et le dossier de modèles par défaut n'est pas pris à sa place",
       [](const ZarnLance& z) { EXPECT_EQ(z.json_de("GET", "/api/dictee/etat")["integre"]["present"], false); }},
  };
  for (const char* cle : {"OPENAI_API_KEY", "GEMINI_API_KEY", "GOOGLE_API_KEY", "MOONSHOT_API_KEY", "KIMI_API_KEY",
                          "ANTHROPIC_API_KEY", "OPENROUTER_API_KEY"})
    // The key that decides does not read: the later kinds' keys are not tried.
    cas.push_back(
        {cle, cle == std::string("OPENROUTER_API_KEY") ? VariablesZarn{} : AUTRE_CLE, SANS_AGENT, sans_agent});
  for (const auto& [variable, valeur] : CLIENT_GOOGLE)
    cas.push_back({variable, CLIENT_GOOGLE,
                   "Google n'est pas configuré, et le client de google-client.json n'est pas pris à sa place",
                   sans_google});

  for (const auto& c : cas) {
    SCOPED_TRACE(c.variable);
    RepertoireTemporaire d;
    // What the data folder offers instead: the music service's and Google's own clients.
    std::ofstream(d.chemin() / "spotify-client-id.txt") << "identifiantdufichier0123";
    std::ofstream(d.chemin() / "google-client.json") << R"({"client_id":"fichier","client_secret":"s"})";
    auto variables = c.besoins;
    variables[c.variable] = ILLISIBLE;
    par_le_mandataire(variables, mandataire.adresse());
    ZarnLance z(d.chemin(), variables);
    c.verifier(z);
    const std::string journal = z.processus->sortie();
    EXPECT_NE(journal.find(ligne_illisible(c.variable, c.suite)), std::string::npos) << journal;
    EXPECT_EQ(journal.find(ILLISIBLE), std::string::npos);
    EXPECT_EQ(mandataire.nombre_requetes(), 0u);
  }
}

// The log's own filter and the test knobs fall back on their defaults, as a value they cannot
// use does: they reach no service. The log says so for its filter.
TEST(VariablesIllisibles, LesReglagesDEssaiGardentLeurDefaut) {
  FauxServeur mandataire;
  VariablesZarn variables{{"ZARN_JOURNAL", ILLISIBLE},
                          {"ZARN_COMPTE_BOUCLE_S", ILLISIBLE},
                          {"ZARN_GOOGLE_BOUCLE_S", ILLISIBLE},
                          {"ZARN_SYNCHRO_LOT", ILLISIBLE}};
  par_le_mandataire(variables, mandataire.adresse());
  ZarnLance z(variables);
  EXPECT_EQ(z.json_de("GET", "/api/sante")["ok"], true);
  EXPECT_NE(z.processus->sortie().find("Zarn est ouvert sur"), std::string::npos);
  EXPECT_NE(z.processus->erreurs().find("Ignoring `ZARN_JOURNAL`: not valid UTF-8"), std::string::npos)
      << z.processus->erreurs();
  EXPECT_EQ(mandataire.nombre_requetes(), 0u);
}
