// The real program checks the manifest that ZARN_MAJ_ADRESSE names and reports a newer version.
#include <gtest/gtest.h>

#include "kit_test/faux_hote_maj.hpp"
#include "kit_test/zarn_lance.hpp"

using namespace zarn::test;

namespace {

TEST(MiseAJourProgramme, NouvelleVersionEtPageDeTelechargement) {
  FauxHoteMaj hote;
  // The manifest is published before the program starts, so even an early check would find it.
  hote.publier("/version.json",
               R"({"version":"9.0.0","lien":"https://zarn.example/telecharger","notes":"Beaucoup de neuf"})");
  ZarnLance zarn(VariablesZarn{{"ZARN_MAJ_ADRESSE", hote.manifeste()}});
  const auto etat = zarn.envoyer("GET", "/api/mise-a-jour?auto=true");
  EXPECT_EQ(etat.statut, 200);
  // Compares the whole body, so a field added, renamed or moved in the status must be changed here
  // too.
  EXPECT_EQ(etat.corps,
            R"({"actuelle":"0.1.6","configuree":true,"nouvelle":{"version":"9.0.0","lien":"https://zarn.example/)"
            R"(telecharger","notes":"Beaucoup de neuf"},"echec":false,"installable":false,"prete":false,"paquet":null,)"
            R"("passage_release":false,"adresse_refusee":null})");
  const auto ouvrir = zarn.envoyer("POST", "/api/mise-a-jour/ouvrir");
  EXPECT_EQ(ouvrir.corps, "true");
  // The opened link is looked for in the program's output, with a wait because it may arrive after
  // the reply.
  EXPECT_TRUE(zarn.processus->attendre_ligne("https://zarn.example/telecharger")) << zarn.processus->sortie();
  // Nothing of the platform mode: no state file in the data directory.
  EXPECT_FALSE(std::filesystem::exists(zarn.donnees / "maj.json"));
}

// Plain http is accepted only towards this computer, and maj.example is elsewhere. The refusal
// does not stop the program: it starts, says why and reports the check as not configured.
TEST(MiseAJourProgramme, AdresseRefusee) {
  ZarnLance zarn(VariablesZarn{{"ZARN_MAJ_ADRESSE", "http://maj.example/version.json"}});
  // Both output streams are joined, so the test does not depend on which one carries the message.
  EXPECT_NE((zarn.processus->sortie() + zarn.processus->erreurs())
                .find("ZARN_MAJ_ADRESSE refusée (http:// vers cet ordinateur seulement (127.0.0.1, localhost ou "
                      "[::1]) ; ailleurs, https://) : Zarn ne cherche de nouvelle version nulle part"),
            std::string::npos)
      << zarn.processus->sortie();
  const auto etat = zarn.envoyer("GET", "/api/mise-a-jour");
  EXPECT_NE(etat.corps.find(R"("configuree":false)"), std::string::npos) << etat.corps;
}

}  // namespace
