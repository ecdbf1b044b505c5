// Small files written whole or not at all: a kill between the write and the rename, or a write
// that fails half-way, leaves the old file as it was.
#include "noyau/fichier_atomique.hpp"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "kit_test/repertoire.hpp"

namespace zarn {
namespace {

namespace fs = std::filesystem;

std::string lire(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

std::size_t fichiers(const fs::path& dossier) {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dossier)) ++n;
  return n;
}

// Runs `travail` in a child process; its exit status, or 128 + the signal that ended it.
int dans_un_enfant(const std::function<int()>& travail) {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(travail());
  int statut = 0;
  ::waitpid(pid, &statut, 0);
  return WIFSIGNALED(statut) ? 128 + WTERMSIG(statut) : WEXITSTATUS(statut);
}

TEST(FichierAtomique, RemplaceEnEntierProprietaireSeul) {
  test::RepertoireTemporaire rep;
  const auto cible = rep.chemin() / "compte.json";
  ASSERT_TRUE(ecrire_fichier_atomique(cible, "{\"email\": \"a@b.fr\"}"));
  ASSERT_TRUE(ecrire_fichier_atomique(cible, "{}"));
  EXPECT_EQ(lire(cible), "{}");
  struct stat st {};
  ASSERT_EQ(::stat(cible.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(fichiers(rep.chemin()), 1u) << "no temporary file left";
  // A link planted at the name is replaced, not followed.
  const auto ailleurs = rep.chemin() / "ailleurs";
  std::ofstream(ailleurs) << "à garder";
  fs::remove(cible);
  fs::create_symlink(ailleurs, cible);
  ASSERT_TRUE(ecrire_fichier_atomique(cible, "nouveau"));
  EXPECT_FALSE(fs::is_symlink(cible));
  EXPECT_EQ(lire(cible), "nouveau");
  EXPECT_EQ(lire(ailleurs), "à garder");
}

// What a writer killed before its rename leaves behind: its temporary file beside the target.
void laisser_temporaire(const fs::path& cible, const std::string& contenu = "à moitié") {
  int tube[2];
  ASSERT_EQ(::pipe(tube), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(tube[0]);
    auto pret = preparer_remplacement(cible, contenu);
    const char c = pret ? 'o' : 'x';
    (void)!::write(tube[1], &c, 1);
    ::pause();
    ::_exit(0);
  }
  ::close(tube[1]);
  char c = 0;
  ASSERT_EQ(::read(tube[0], &c, 1), 1);
  ::close(tube[0]);
  ASSERT_EQ(c, 'o');
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

// The writer killed between its write and its rename (a crash, a power cut): the old file is
// whole, and the next write goes through.
TEST(FichierAtomique, TueAvantLeRenommageLAncienResteEntier) {
  test::RepertoireTemporaire rep;
  const auto cible = rep.chemin() / "google.json";
  ASSERT_TRUE(ecrire_fichier_atomique(cible, "ancien"));
  laisser_temporaire(cible, std::string(1 << 20, 'n'));
  EXPECT_EQ(lire(cible), "ancien");
  ASSERT_TRUE(ecrire_fichier_atomique(cible, "suivant"));
  EXPECT_EQ(lire(cible), "suivant");
}

// A write that fails is an error naming the file, and the old file stays as it was.
TEST(FichierAtomique, EcritureRateeSignaleeEtAncienIntact) {
  test::RepertoireTemporaire rep;
  const auto cible = rep.chemin() / "derniere.json";
  ASSERT_TRUE(ecrire_fichier_atomique(cible, "ancien"));
  struct Cas {
    const char* nom;
    fs::path cible;
    std::function<void()> avant;  // in the child, before the write
  };
  const std::vector<Cas> cas{
      {"dossier absent", rep.chemin() / "absent" / "derniere.json", [] {}},
      {"disque plein à mi-chemin", cible,
       [] {
         // A file-size limit stands for a full disk; its signal is turned into EFBIG.
         ::signal(SIGXFSZ, SIG_IGN);
         const rlimit limite{4096, 4096};
         ::setrlimit(RLIMIT_FSIZE, &limite);
       }},
  };
  for (const auto& k : cas) {
    SCOPED_TRACE(k.nom);
    const int statut = dans_un_enfant([&] {
      k.avant();
      auto r = ecrire_fichier_atomique(k.cible, std::string(1 << 16, 'x'));
      if (r) return 1;
      return r.error().genre == Erreur::Genre::Interne && r.error().texte.find(k.cible.string()) != std::string::npos
                 ? 0
                 : 2;
    });
    EXPECT_EQ(statut, 0);
    EXPECT_EQ(lire(cible), "ancien");
    EXPECT_EQ(fichiers(rep.chemin()), 1u) << "no temporary file left";
  }
}

// The leftovers of killed writers go; nothing else of the folder is touched, not even what only
// looks like them: the author's own hidden copies, names of the same shape, links and folders.
TEST(FichierAtomique, TemporairesAbandonnesRetiresRienDAutre) {
  test::RepertoireTemporaire rep, ailleurs;
  const auto d = rep.chemin();
  for (const char* cible : {"compte.json", "compte.json", "ia.json", "jeton-session"}) laisser_temporaire(d / cible);
  std::size_t laisses = 0;
  for (const auto& e : fs::directory_iterator(d)) laisses += est_temporaire_atomique(e.path().filename().string());
  ASSERT_EQ(laisses, 4u);

  const std::vector<std::string> gardes{"compte.json",
                                        "zarn.sqlite",
                                        "zarn.sqlite-wal",
                                        ".zarn.sqlite.backup",
                                        ".compte.json.AB12CD",
                                        ".compte.json.zarn-ecriture-AB12",
                                        ".compte.json.zarn-ecriture-AB12CD-",
                                        "compte.json.zarn-ecriture-AB12CD",
                                        ".compte.json.zarn-ecriture-AB_2CD",
                                        ".compte.json.zarn-ecriture.AB12CD",
                                        ".zarn-ecriture-AB12CD",
                                        ".cache"};
  for (const auto& n : gardes) std::ofstream(d / n) << n;
  fs::create_directory(d / ".sauvegardes.zarn-ecriture-AB12CD");
  std::ofstream(ailleurs.chemin() / "cible") << "à garder";
  fs::create_symlink(ailleurs.chemin() / "cible", d / ".lien.json.zarn-ecriture-AB12CD");

  EXPECT_EQ(retirer_temporaires_abandonnes(d), 4u);
  std::vector<std::string> restants;
  for (const auto& e : fs::directory_iterator(d)) restants.push_back(e.path().filename().string());
  std::sort(restants.begin(), restants.end());
  auto attendus = gardes;
  attendus.insert(attendus.end(), {".sauvegardes.zarn-ecriture-AB12CD", ".lien.json.zarn-ecriture-AB12CD"});
  std::sort(attendus.begin(), attendus.end());
  EXPECT_EQ(restants, attendus);
  for (const auto& n : gardes) EXPECT_EQ(lire(d / n), n);
  EXPECT_EQ(lire(ailleurs.chemin() / "cible"), "à garder");
  EXPECT_EQ(retirer_temporaires_abandonnes(d), 0u);
}

}  // namespace
}  // namespace zarn
