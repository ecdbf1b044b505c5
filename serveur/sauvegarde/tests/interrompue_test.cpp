// A copy killed part-way (kill -9 of the copying process) leaves nothing that passes for a
// backup, and the next start removes what it left.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "kit_test/repertoire.hpp"
#include "serveur/sauvegarde/copie.hpp"
#include "serveur/sauvegarde/dossier.hpp"

using namespace zarn;
namespace fs = std::filesystem;

namespace {

bool partielle_presente(const fs::path& dossier) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dossier, ec))
    if (e.path().filename().string().ends_with(std::string(sauvegarde::SUFFIXE_PARTIEL))) return true;
  return false;
}

}  // namespace

TEST(SauvegardeInterrompue, KillPendantLaCopieNeLaissePasDeSauvegarde) {
  test::RepertoireTemporaire donnees;
  const auto dossier = donnees.chemin() / "sauvegardes";
  {
    // Large enough that the copy is still running when it is killed.
    auto b = ouvrir_base(donnees.chemin());
    ASSERT_TRUE(b.has_value());
    auto r = avec_base(*b, [](Connexion& c) -> Resultat<void> {
      c.exec("CREATE TABLE lest (x BLOB)");
      c.exec(
          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
          "INSERT INTO lest SELECT randomblob(100000) FROM n");
      return {};
    });
    ASSERT_TRUE(r.has_value());
  }

  pid_t enfant = ::fork();
  ASSERT_GE(enfant, 0);
  if (enfant == 0) {
    auto b = ouvrir_base(donnees.chemin());
    if (!b) ::_exit(2);
    auto r = sauvegarde::sauvegarder_base(*b, dossier);
    ::_exit(r ? 0 : 1);
  }
  // Killed as soon as its copy has begun (the partial file exists).
  bool vue = false;
  for (int i = 0; i < 20000 && !vue; ++i) {
    vue = partielle_presente(dossier);
    if (!vue) std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  ::kill(enfant, SIGKILL);
  int statut = 0;
  ::waitpid(enfant, &statut, 0);
  ASSERT_TRUE(vue) << "la copie n'a jamais commencé";
  ASSERT_TRUE(WIFSIGNALED(statut)) << "la copie a fini avant d'être tuée : base trop petite";

  auto liste = sauvegarde::lister_sauvegardes(dossier);
  ASSERT_TRUE(liste.has_value());
  EXPECT_TRUE(liste->empty()) << liste->front();
  EXPECT_TRUE(partielle_presente(dossier));

  sauvegarde::nettoyer_copies_partielles(dossier);
  EXPECT_FALSE(partielle_presente(dossier));
  EXPECT_TRUE(fs::is_empty(dossier));
}
