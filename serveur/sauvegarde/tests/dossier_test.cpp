/*
 * Checks the name rules on plain strings, then pruning and the reported state on real temporary
 * folders. The folder tests create one-byte files, since only names matter to the code under test.
 */
#include "serveur/sauvegarde/dossier.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "kit_test/repertoire.hpp"

using namespace zarn::sauvegarde;
namespace fs = std::filesystem;

namespace {
void toucher(const fs::path& p) { std::ofstream(p) << "x"; }
// The zero-padded counter stands where the time goes, so byte order follows i: 2 gives
// "zarn-20260101-000002.000.sqlite".
std::string nom_stamp(int i) {
  char b[64];
  std::snprintf(b, sizeof b, "zarn-20260101-%06d.000.sqlite", i);
  return b;
}
}  // namespace

TEST(SauvegardeDossier, NomsRetenus) {
  struct Cas {
    std::string nom;
    bool retenu;
  };
  // "zarn-.sqlite" is the shortest name accepted, prefix and suffix with nothing between;
  // "zarn.sqlite" is one byte short.
  for (const auto& c : std::vector<Cas>{{"zarn-20260101-101010.123.sqlite", true},
                                        {"zarn-mot.sqlite", true},
                                        {"ZARN-20260101-101010.123.sqlite", false},
                                        {"zarn-20260101-101010.123.SQLITE", false},
                                        {"zarn-.sqlite", true},
                                        {"zarn.sqlite", false},
                                        {"zarn-\xFF.sqlite", false}})
    EXPECT_EQ(est_nom_de_sauvegarde(c.nom), c.retenu) << c.nom;
}

TEST(SauvegardeDossier, DerniereDepuisLeNom) {
  struct Cas {
    std::string nom;
    std::optional<std::string> derniere;
  };
  // Both names without a date stop at the length check, having 15 and 12 bytes where 18 are
  // needed.
  for (const auto& c : std::vector<Cas>{{"zarn-20261213-184501.250.sqlite", "2026-12-13 18:45"},
                                        {"zarn-20261313-999999.000.sqlite", "2026-13-13 99:99"},
                                        {"zarn-mot.sqlite", std::nullopt},
                                        {"zarn-2026121", std::nullopt}})
    EXPECT_EQ(derniere_depuis_nom(c.nom), c.derniere) << c.nom;
}

TEST(SauvegardeDossier, ElagageGardeLesTrenteDernieresEtIgnoreLesAutres) {
  zarn::test::RepertoireTemporaire d;
  for (int i = 0; i < 31; ++i) toucher(d.chemin() / nom_stamp(i));
  toucher(d.chemin() / "zarn-mot.sqlite");  // no stamp: sorts last, never pruned
  toucher(d.chemin() / "ZARN-1.sqlite");    // not a backup
  toucher(d.chemin() / "notes.txt");
  ASSERT_TRUE(elaguer_sauvegardes(d.chemin()));
  auto liste = lister_sauvegardes(d.chemin());
  ASSERT_TRUE(liste);
  ASSERT_EQ(liste->size(), 30u);
  // The 31 stamped files and "zarn-mot.sqlite" make 32 backups, so stamps 0 and 1 are removed and
  // 2 becomes the oldest.
  EXPECT_EQ(liste->front().filename(), nom_stamp(2));
  EXPECT_EQ(liste->back().filename(), "zarn-mot.sqlite");
  EXPECT_TRUE(fs::exists(d.chemin() / "ZARN-1.sqlite"));
  auto etat = etat_sauvegardes(d.chemin());
  ASSERT_TRUE(etat);
  EXPECT_EQ(etat->nombre, 30u);
  // The newest name has no stamp, so there is no date although 29 stamped backups remain.
  EXPECT_FALSE(etat->derniere);
}

TEST(SauvegardeDossier, DossierAbsentNeCreeRien) {
  zarn::test::RepertoireTemporaire d;
  auto dossier = d.chemin() / "sauvegardes";
  auto etat = etat_sauvegardes(dossier);
  ASSERT_TRUE(etat);
  // Comparing the whole text fixes the key order and the explicit null as well as the values.
  EXPECT_EQ(zarn::json::ecrire(zarn::json::JsonOrdonne(*etat)),
            R"({"derniere":null,"nombre":0,"dossier":")" + dossier.string() + "\"}");
  // Asking for the state must not create the folder.
  EXPECT_FALSE(fs::exists(dossier));
}
