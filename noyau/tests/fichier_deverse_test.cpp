// A spilled file: no name left in its folder, its bytes read back whole across many buffers or a
// range at a time, emptied for another use.
#include "noyau/fichier_deverse.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>

#include "kit_test/repertoire.hpp"
#include "noyau/lecture_json.hpp"

namespace zarn {
namespace {

std::string relire(const FichierDeverse& f) {
  LectureJson lecture(f);
  std::string lu(lecture.debut(), lecture.fin());
  EXPECT_FALSE(lecture.echec());
  EXPECT_EQ(lecture.lus(), lu.size());
  return lu;
}

TEST(FichierDeverse, SansNomReluEnEntierPuisVide) {
  test::RepertoireTemporaire dossier;
  auto f = FichierDeverse::creer(dossier.chemin(), "page");
  ASSERT_TRUE(f) << f.error().texte;
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dossier.chemin()), {}), 0);
  EXPECT_EQ(relire(*f), "");

  std::string attendu;
  for (int i = 0; i < 3000; ++i) {
    const std::string morceau(static_cast<std::size_t>(i % 97), static_cast<char>('a' + i % 26));
    ASSERT_TRUE(f->ajouter(morceau));
    attendu += morceau;
  }
  ASSERT_GT(attendu.size(), 128u * 1024u);
  EXPECT_EQ(f->taille(), attendu.size());
  EXPECT_TRUE(relire(*f) == attendu);

  // A range, a buffer at a time, as long as the reader wants it.
  std::string plage;
  ASSERT_TRUE(f->lire_plage(100, 100'000, [&](std::string_view m) {
    plage += m;
    return true;
  }));
  EXPECT_TRUE(plage == attendu.substr(100, 100'000));
  std::size_t appels = 0;
  ASSERT_TRUE(f->lire_plage(0, attendu.size(), [&](std::string_view) { return ++appels < 2; }));
  EXPECT_EQ(appels, 2u);
  EXPECT_FALSE(f->lire_plage(attendu.size() - 10, 11, [](std::string_view) { return true; }));

  ASSERT_TRUE(f->vider());
  ASSERT_TRUE(f->ajouter("neuf"));
  EXPECT_EQ(relire(*f), "neuf");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dossier.chemin()), {}), 0);

  // A folder that does not exist is said as such.
  EXPECT_FALSE(FichierDeverse::creer(dossier.chemin() / "absent", "page"));
}

}  // namespace
}  // namespace zarn
