/*
 * Checks the JSON that vocabulaire_json() builds from the C++ tables in three ways. The first test
 * compares the file found under the build directory with a fresh export and reads it back. The
 * second pins chosen keys, orders and values as literals, so it fails even when a table and its
 * export change together. The third walks the tables themselves and compares the export with them
 * row by row. The tests share no state, but the first needs an environment variable set by the
 * runner.
 */
#include "types/vocabulaire.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "types/campagne.hpp"
#include "types/codes_erreur.hpp"
#include "types/enumerations.hpp"
#include "types/lecons.hpp"
#include "types/profil.hpp"

namespace zarn {
namespace {

using json::JsonOrdonne;

// The file the build wrote must be exactly what the C++ tables give now.
TEST(VocabulaireExporte, FichierDuBuildAJour) {
  // Stops here when the variable is unset, because building a path from a null pointer is
  // undefined.
  const char* binaire = std::getenv("ZARN_BINAIRE_DIR");
  ASSERT_NE(binaire, nullptr) << "ZARN_BINAIRE_DIR absent (lancer par CTest)";
  const auto chemin = std::filesystem::path(binaire) / "vocabulaire" / "vocabulaire.json";
  // Binary mode keeps line endings as they are on disk, so the comparison below is byte for byte.
  std::ifstream fichier(chemin, std::ios::binary);
  ASSERT_TRUE(fichier.good()) << "fichier absent : " << chemin;
  std::stringstream contenu;
  contenu << fichier.rdbuf();
  // The file holds the serialised export plus one final line feed; without that line feed in the
  // expected text the two would differ by one byte.
  EXPECT_EQ(contenu.str(), json::ecrire(vocabulaire_json()) + "\n");
  // Reading the text back catches output that the parser refuses or reads as another value, which
  // equal text alone would not show.
  auto relu = json::lire_ordonne(contenu.str());
  ASSERT_TRUE(relu.has_value()) << relu.error();
  EXPECT_EQ(*relu, vocabulaire_json());
}

TEST(VocabulaireExporte, FormeLueParLInterface) {
  const JsonOrdonne v = vocabulaire_json();
  std::vector<std::string> tables;
  for (const auto& [cle, _] : v.items()) tables.push_back(cle);
  // The vector comparison depends on order, so moving, adding or renaming a top-level table fails
  // here.
  EXPECT_EQ(tables, (std::vector<std::string>{"enumerations", "titres_discussion", "lecons", "campagne", "profil",
                                              "codes_erreur"}));
  EXPECT_EQ(v["codes_erreur"].size(), CODES_ERREUR_FIXES.size());
  EXPECT_EQ(v["codes_erreur"][0], "introuvable");

  EXPECT_EQ(json::ecrire(v["enumerations"]["ton"]), R"(["allie","rival","amour","famille","mentor","neutre"])");
  EXPECT_EQ(json::ecrire(v["enumerations"]["style_carte"]),
            R"(["parchemin","lavis","trame","aquarelle","nuit","couleurs","etat-major"])");
  // A fixed count: adding or removing an enumeration means changing this number too.
  EXPECT_EQ(v["enumerations"].size(), 13u);
  EXPECT_EQ(v["titres_discussion"]["titres"]["rebond"], "Rebond de séance");
  EXPECT_EQ(v["titres_discussion"]["defaut"], "Agent");

  // Comparing the whole serialised object also pins the order of its fields, and that an absent
  // lesson is written as null rather than left out. Indexes start at 0: this is the fifth mission
  // of the third world.
  EXPECT_EQ(json::ecrire(v["campagne"][2]["missions"][4]),
            R"({"verification":"relations","nombre":2,"domaine":0,"cle":"reseau.liens","lecon":null})");
  // The opposite case: here the verification is null and the lesson is set.
  EXPECT_EQ(json::ecrire(v["campagne"][1]["missions"][0]),
            R"({"verification":null,"nombre":3,"domaine":0,"cle":"etapes.faiblesse","lecon":"heros.faiblesse"})");
  EXPECT_EQ(v["campagne"][5]["kanji"], "筆");

  EXPECT_EQ(json::ecrire(v["profil"]["genre"]["choix"][2]),
            R"({"cle":"shojo","libelle":"Shōjo","accroche":"Émotions et relations"})");
  EXPECT_EQ(v["profil"]["theme"]["question"], "Le cœur de l'histoire");
  EXPECT_TRUE(v["profil"]["tons"]["question"].is_null());
  EXPECT_EQ(v["profil"]["tons_max"], 2);
}

// Every row of the C++ tables is in the export, in order, field for field.
TEST(VocabulaireExporte, ReprendToutesLesTables) {
  const JsonOrdonne v = vocabulaire_json();
  const auto& groupes = v["lecons"];
  // Sizes are asserted before each indexed loop, since the loop bound comes from the C++ table and
  // a shorter export would be read past its end.
  ASSERT_EQ(groupes.size(), GROUPES_LECONS.size());
  for (std::size_t g = 0; g < GROUPES_LECONS.size(); ++g) {
    const auto& groupe = GROUPES_LECONS[g];
    EXPECT_EQ(groupes[g]["titre"], groupe.titre);
    EXPECT_EQ(groupes[g]["methode"], groupe.methode);
    EXPECT_EQ(groupes[g]["numero"], groupe.numero);
    ASSERT_EQ(groupes[g]["lecons"].size(), groupe.lecons.size());
    for (std::size_t l = 0; l < groupe.lecons.size(); ++l) {
      const auto& attendu = groupe.lecons[l];
      const auto& lu = groupes[g]["lecons"][l];
      EXPECT_EQ(lu["cle"], attendu.cle);
      EXPECT_EQ(lu["titre"], attendu.titre);
      EXPECT_EQ(lu["principe"], attendu.principe);
      EXPECT_EQ(lu["exemple"], attendu.exemple);
      EXPECT_EQ(lu["drapeau"], attendu.drapeau);
      ASSERT_EQ(lu["questions"].size(), attendu.questions.size());
      for (std::size_t q = 0; q < attendu.questions.size(); ++q) EXPECT_EQ(lu["questions"][q], attendu.questions[q]);
    }
  }
  const auto& mondes = v["campagne"];
  ASSERT_EQ(mondes.size(), MONDES_CAMPAGNE.size());
  for (std::size_t m = 0; m < MONDES_CAMPAGNE.size(); ++m) {
    const auto& monde = MONDES_CAMPAGNE[m];
    EXPECT_EQ(mondes[m]["cle"], monde.cle);
    EXPECT_EQ(mondes[m]["numero"], monde.numero);
    ASSERT_EQ(mondes[m]["missions"].size(), monde.missions.size());
    for (std::size_t i = 0; i < monde.missions.size(); ++i) {
      const auto& attendu = monde.missions[i];
      const auto& lu = mondes[m]["missions"][i];
      EXPECT_EQ(lu["cle"], attendu.cle);
      EXPECT_EQ(lu["nombre"], attendu.nombre);
      EXPECT_EQ(lu["domaine"], attendu.domaine);
      // Compares presence on both sides: an optional without a value must be null in the export,
      // and one with a value must not be.
      EXPECT_EQ(lu["lecon"].is_null(), !attendu.lecon.has_value());
      EXPECT_EQ(lu["verification"].is_null(), !attendu.verification.has_value());
      // The optional is dereferenced only when it holds a value; cle() then gives the text that
      // the export should carry for it.
      if (attendu.verification) {
        EXPECT_EQ(lu["verification"], cle(*attendu.verification));
      }
    }
  }
  // Spans let one loop walk five separate tables; the name beside each is its key under "profil".
  const std::pair<const char*, std::span<const ChoixProfil>> questions[] = {{"genre", CHOIX_GENRE},
                                                                            {"monde", CHOIX_MONDE},
                                                                            {"theme", CHOIX_THEME},
                                                                            {"heros", CHOIX_HEROS},
                                                                            {"tons", CHOIX_TONS}};
  for (const auto& [nom, table] : questions) {
    const auto& choix = v["profil"][nom]["choix"];
    // The name is added to the message because the five tables share this line.
    ASSERT_EQ(choix.size(), table.size()) << nom;
    for (std::size_t i = 0; i < table.size(); ++i) {
      EXPECT_EQ(choix[i]["cle"], table[i].cle);
      EXPECT_EQ(choix[i]["libelle"], table[i].libelle);
      EXPECT_EQ(choix[i]["accroche"], table[i].accroche);
    }
  }
  // Titles are an object keyed by genre, so each row is looked up by its key and not by its index.
  for (const auto& t : TITRES_DISCUSSION) EXPECT_EQ(v["titres_discussion"]["titres"][std::string(t.genre)], t.titre);
}

}  // namespace
}  // namespace zarn
