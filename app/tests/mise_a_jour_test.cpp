// The real program checks the manifest that ZARN_MAJ_ADRESSE names and reports a newer version.
#include <gtest/gtest.h>

#include "kit_test/client_http.hpp"
#include "kit_test/faux_hote_maj.hpp"
#include "kit_test/processus.hpp"
#include "kit_test/repertoire.hpp"

using namespace zarn::test;

namespace {

std::map<std::string, std::string> environnement(const std::filesystem::path& donnees, const std::string& adresse) {
  return {
      {"ZARN_DONNEES", donnees.string()}, {"ZARN_PORT", "0"},          {"ZARN_SANS_FENETRE", "1"},   {"NO_COLOR", "1"},
      {"ZARN_COFFRE", "memoire"},         {"ZARN_OUVREUR", "journal"}, {"ZARN_MAJ_ADRESSE", adresse}};
}

RequeteTest requete(std::string methode, std::string cible, const AdresseDepart& a) {
  RequeteTest r;
  r.methode = std::move(methode);
  r.cible = std::move(cible);
  r.entetes = {{"x-zarn-jeton", a.jeton}};
  return r;
}

TEST(MiseAJourProgramme, NouvelleVersionEtPageDeTelechargement) {
  FauxHoteMaj hote;
  hote.publier("/version.json",
               R"({"version":"9.0.0","lien":"https://zarn.example/telecharger","notes":"Beaucoup de neuf"})");
  RepertoireTemporaire d;
  Processus zarn(binaire_zarn(), {}, environnement(d.chemin(), hote.manifeste()));
  const auto ligne = zarn.attendre_ligne("Ouvre Zarn dans le navigateur : ");
  ASSERT_TRUE(ligne) << zarn.sortie() << zarn.erreurs();
  const auto a = lire_banniere(*ligne);
  ASSERT_TRUE(a);
  const auto etat = envoyer_http(a->port, requete("GET", "/api/mise-a-jour?auto=true", *a));
  EXPECT_EQ(etat.statut, 200);
  EXPECT_EQ(etat.corps,
            R"({"actuelle":"0.1.6","configuree":true,"nouvelle":{"version":"9.0.0","lien":"https://zarn.example/)"
            R"(telecharger","notes":"Beaucoup de neuf"},"echec":false,"installable":false,"prete":false,"paquet":null,)"
            R"("passage_release":false})");
  const auto ouvrir = envoyer_http(a->port, requete("POST", "/api/mise-a-jour/ouvrir", *a));
  EXPECT_EQ(ouvrir.corps, "true");
  EXPECT_TRUE(zarn.attendre_ligne("https://zarn.example/telecharger")) << zarn.sortie();
  // Nothing of the platform mode: no state file in the data directory.
  EXPECT_FALSE(std::filesystem::exists(d.chemin() / "maj.json"));
}

TEST(MiseAJourProgramme, AdresseRefusee) {
  RepertoireTemporaire d;
  Processus zarn(binaire_zarn(), {}, environnement(d.chemin(), "http://maj.example/version.json"));
  const auto ligne = zarn.attendre_ligne("Ouvre Zarn dans le navigateur : ");
  ASSERT_TRUE(ligne) << zarn.sortie() << zarn.erreurs();
  const auto a = lire_banniere(*ligne);
  ASSERT_TRUE(a);
  EXPECT_NE((zarn.sortie() + zarn.erreurs()).find("adresse de mise à jour refusée (https:// seulement)"),
            std::string::npos)
      << zarn.sortie();
  const auto etat = envoyer_http(a->port, requete("GET", "/api/mise-a-jour", *a));
  EXPECT_NE(etat.corps.find(R"("configuree":false)"), std::string::npos) << etat.corps;
}

}  // namespace
