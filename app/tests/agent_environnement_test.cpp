// The model provider the environment names, as the real program starts it. A refused address or
// a name outside the list starts without that provider and says why, in the log and in the health
// probe the interface reads; and nothing reaches any provider: every outside call would go through
// the proxy, a fake that counts what comes, and the vendors' public services are outside.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "kit_test/faux_serveur.hpp"
#include "kit_test/zarn_lance.hpp"
#include "types/json.hpp"

using namespace zarn;
using namespace zarn::test;

TEST(AgentEnvironnement, UnFournisseurRefuseNeRecoitRienEtDitPourquoi) {
  FauxServeur modele;  // a model server on this machine
  modele.par_defaut([](const RequeteRecue&) {
    return json_statut(200, R"({"choices":[{"message":{"content":"{\"texte\":\"Du port.\"}"}}]})");
  });
  FauxServeur mandataire;  // the way out to every other address
  struct Cas {
    std::string nom;
    VariablesZarn variables;
    std::string journal;               // in the start's log
    std::optional<std::string> refus;  // the probe's fournisseur_refuse
  };
  const std::vector<Cas> cas{
      {"adresse refusée",
       {{"ZARN_FOURNISSEUR", "openai"},
        {"OPENAI_API_KEY", "sk-essai"},
        {"ZARN_FOURNISSEUR_ADRESSE", "http://example.com:9"}},
       "ZARN_FOURNISSEUR_ADRESSE refusée (http:// vers cet ordinateur seulement (127.0.0.1, localhost ou [::1]) ; "
       "ailleurs, https://) : l'agent openai n'est pas branché, pour que la clé et le texte ne partent pas à son "
       "adresse publique",
       "adresse_refusee"},
      // Not UTF-8: refused, never taken for unset (which would mean the vendor's own address).
      {"adresse illisible",
       {{"ZARN_FOURNISSEUR", "openai"},
        {"OPENAI_API_KEY", "sk-essai"},
        {"ZARN_FOURNISSEUR_ADRESSE", modele.adresse() + "\xE9"}},
       "ZARN_FOURNISSEUR_ADRESSE refusée (valeur illisible : ce n'est pas du texte UTF-8) : l'agent openai n'est pas "
       "branché",
       "adresse_refusee"},
      // Malformed: refused at the start, not at the first call.
      {"adresse sans crochet fermant",
       {{"ZARN_FOURNISSEUR", "openai"}, {"OPENAI_API_KEY", "sk-essai"}, {"ZARN_FOURNISSEUR_ADRESSE", "https://[::1"}},
       "ZARN_FOURNISSEUR_ADRESSE refusée (adresse illisible) : l'agent openai n'est pas branché",
       "adresse_refusee"},
      {"adresse avec un caractère de contrôle",
       {{"ZARN_FOURNISSEUR", "openai"},
        {"OPENAI_API_KEY", "sk-essai"},
        {"ZARN_FOURNISSEUR_ADRESSE", "https://modele\x07.exemple/v1"}},
       "ZARN_FOURNISSEUR_ADRESSE refusée (espace ou caractère de contrôle dans l'adresse) : l'agent openai n'est pas "
       "branché",
       "adresse_refusee"},
      {"adresse refusée, fournisseur pris aux clés",
       {{"MISTRAL_API_KEY", "m-essai"}, {"ZARN_FOURNISSEUR_ADRESSE", "ftp://127.0.0.1:9"}},
       "l'agent mistral n'est pas branché",
       "adresse_refusee"},
      {"nom inconnu",
       {{"ZARN_FOURNISSEUR", "openia"}, {"OPENAI_API_KEY", "sk-essai"}, {"ZARN_FOURNISSEUR_ADRESSE", modele.adresse()}},
       "ZARN_FOURNISSEUR inconnu : « openia » ; noms acceptés : mistral, openai, chatgpt, gpt, gemini, google, "
       "moonshot, kimi, anthropic, claude, openrouter. Zarn démarre sans cet agent",
       "fournisseur_inconnu"},
      // The same program reaches an accepted address, and only it: the fakes would see a call.
      {"adresse acceptée",
       {{"ZARN_FOURNISSEUR", "openai"}, {"OPENAI_API_KEY", "sk-essai"}, {"ZARN_FOURNISSEUR_ADRESSE", modele.adresse()}},
       "Agent branché : openai",
       std::nullopt},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    modele.effacer_requetes();
    auto variables = c.variables;
    par_le_mandataire(variables, mandataire.adresse());
    ZarnLance zarn(variables);
    const std::string journal = zarn.processus->sortie();
    EXPECT_NE(journal.find(c.journal), std::string::npos) << journal;
    EXPECT_EQ(journal.find("aucune clé d'IA"), std::string::npos) << journal;
    if (c.refus) {
      EXPECT_EQ(journal.find("Agent branché"), std::string::npos) << journal;
    }

    const auto sante = zarn.json_de("GET", "/api/sante");
    EXPECT_EQ(sante["agent_disponible"], !c.refus.has_value());
    EXPECT_EQ(sante["fournisseur_refuse"], c.refus ? json::Json(*c.refus) : json::Json(nullptr));

    auto aide = zarn.envoyer("POST", "/api/aide",
                             R"({"lieu":"Fiche","echanges":[{"de_l_auteur":true,"texte":"D'où vient Rin ?"}]})");
    if (c.refus) {
      EXPECT_EQ(aide.statut, 503) << aide.corps;
      EXPECT_NE(aide.corps.find("\"code\":\"cle_agent\""), std::string::npos) << aide.corps;
      EXPECT_EQ(modele.nombre_requetes(), 0u);
    } else {
      EXPECT_EQ(aide.statut, 200) << aide.corps;
      EXPECT_EQ(modele.nombre_requetes(), 1u);
    }
    EXPECT_EQ(mandataire.nombre_requetes(), 0u);
  }
}
