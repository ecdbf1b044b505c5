// Settings and writes on a full disk, on the real program: its data folder on a small tmpfs filled
// to the last byte. A settings change the disk cannot keep is answered as an error and not taken,
// so that the value the status shows is the one a restart shows; a database write says the disk is
// full and changes nothing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "kit_test/repertoire.hpp"
#include "kit_test/zarn_lance.hpp"
#include "types/json.hpp"

using namespace zarn;
using namespace zarn::test;
using json::Json;
namespace fs = std::filesystem;

namespace {

// A small file system of its own, unmounted when the test ends (the test runs as root, as CI does).
class DisqueReduit {
 public:
  DisqueReduit() : point_(rep_.chemin() / "disque") {
    fs::create_directory(point_);
    monte_ = ::mount("tmpfs", point_.c_str(), "tmpfs", 0, "size=64m,mode=0700") == 0;
    EXPECT_TRUE(monte_) << "tmpfs non monté sur " << point_ << " : " << std::strerror(errno);
  }
  ~DisqueReduit() {
    if (monte_) ::umount2(point_.c_str(), MNT_DETACH);
  }
  DisqueReduit(const DisqueReduit&) = delete;
  DisqueReduit& operator=(const DisqueReduit&) = delete;
  bool monte() const { return monte_; }
  const fs::path& point() const { return point_; }

  // Writes until the file system has not one byte left.
  void remplir() {
    const int fd = ::open((point_ / "remplissage").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    std::vector<char> bloc(1 << 20, 'x');
    for (std::size_t taille = bloc.size(); taille > 0;) {
      if (::write(fd, bloc.data(), taille) < 0) {
        ASSERT_EQ(errno, ENOSPC);
        taille /= 2;
      }
    }
    ::close(fd);
  }
  void vider() { fs::remove(point_ / "remplissage"); }

 private:
  RepertoireTemporaire rep_;
  fs::path point_;
  bool monte_ = false;
};

std::string lire(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

// Polls bounded only so that a broken program cannot hang the test.
void attendre(const std::function<bool()>& fait) {
  for (int i = 0; i < 2000 && !fait(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

}  // namespace

TEST(DisquePlein, UnReglageNonEcritEstUneErreurEtLeRedemarrageMontreLaMemeValeur) {
  DisqueReduit disque;
  ASSERT_TRUE(disque.monte());
  const auto donnees = disque.point() / "donnees";
  const VariablesZarn variables{{"ZARN_GOOGLE_CLIENT_ID", "client-essai"}};
  struct Cas {
    std::string nom;
    std::string route, corps;                 // the change
    std::string statut;                       // the status that shows it
    std::function<Json(const Json&)> valeur;  // what the status shows of it
  };
  const std::vector<Cas> cas{
      {"adresse du compte en ligne", "/api/compte/adresse", R"({"adresse":"https://nouvelle.exemple"})", "/api/compte",
       [](const Json& s) { return s["adresse"]; }},
      {"accueil de Google", "/api/google/accueil", R"("plus_tard")", "/api/google",
       [](const Json& s) { return s["accueil"]; }},
      {"identifiant du service de musique", "/api/musique/spotify/identifiant", R"({"client_id":"nouveau0123456789"})",
       "/api/musique/spotify", [](const Json& s) { return s["disponible"]; }},
      {"modèle de mon IA", "/api/ia/modele", R"({"modele":"mistralai/mistral-small:free"})", "/api/ia",
       [](const Json& s) { return s["modele"]; }},
  };
  std::vector<Json> montres;
  std::int64_t manga = 0, scene = 0;
  {
    ZarnLance zarn(donnees, variables);
    zarn.json_de("POST", "/api/compte/adresse", R"({"adresse":"https://ancienne.exemple"})");
    zarn.json_de("POST", "/api/ia/modele", R"({"modele":"google/gemma-3-27b-it:free"})");
    manga = zarn.creer_manga("Kaze");
    const auto scenes = "/api/mangas/" + std::to_string(manga) + "/scenes";
    zarn.json_de("POST", scenes, R"({"titre":"Le pont"})");
    scene = zarn.json_de("GET", scenes).at(0)["id"].get<std::int64_t>();
    // The start's backup copy lands before the disk fills.
    attendre([&] { return fs::exists(donnees / "sauvegardes") && !fs::is_empty(donnees / "sauvegardes"); });
    const auto ia_avant = lire(donnees / "ia.json");
    disque.remplir();

    for (const auto& c : cas) {
      SCOPED_TRACE(c.nom);
      const auto avant = zarn.json_de("GET", c.statut);
      const auto apres = zarn.json_de("POST", c.route, c.corps);
      EXPECT_EQ(apres["erreur"], "interne") << apres;
      EXPECT_EQ(c.valeur(apres), c.valeur(avant)) << apres;
      montres.push_back(c.valeur(apres));
    }
    EXPECT_EQ(lire(donnees / "ia.json"), ia_avant);

    // The database says the disk is full, and keeps the text it had.
    const std::string texte(600'000, 'a');
    auto ecrit =
        zarn.envoyer("POST", "/api/mangas/" + std::to_string(manga) + "/scenes/" + std::to_string(scene) + "/texte",
                     json::ecrire(Json{{"texte", texte}, {"jour", "2025-01-02"}}));
    EXPECT_EQ(ecrit.statut, 507) << ecrit.corps;
    EXPECT_EQ(ecrit.corps, R"({"code":"disque_plein","message":"Le disque est plein. Rien n'a été changé : libère )"
                           R"(de la place, puis réessaie."})");
    zarn.processus->signaler(SIGTERM);
    EXPECT_EQ(zarn.processus->attendre_fin(), 0) << zarn.processus->erreurs();
  }
  disque.vider();
  ZarnLance relance(donnees, variables);
  for (std::size_t i = 0; i < cas.size(); ++i) {
    SCOPED_TRACE(cas[i].nom);
    EXPECT_EQ(cas[i].valeur(relance.json_de("GET", cas[i].statut)), montres[i]);
  }
  EXPECT_NE(lire(donnees / "ia.json").find("google/gemma-3-27b-it:free"), std::string::npos);
  EXPECT_EQ(
      relance.json_de("GET", "/api/mangas/" + std::to_string(manga) + "/scenes/" + std::to_string(scene))["texte"], "");
}
