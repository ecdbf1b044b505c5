// The SVG renderer as the running studio uses it: what the moment does to a drawing (a child
// killed from outside, every asker gone, a folder removed) is never kept as the picture's doing,
// and the studio draws however it runs (as the first process of a container).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "kit_test/connexion_brute.hpp"
#include "kit_test/repertoire.hpp"
#include "kit_test/svg_couteux.hpp"
#include "kit_test/zarn_lance.hpp"
#include "types/json.hpp"

using namespace zarn;
using namespace zarn::test;
namespace fs = std::filesystem;

namespace {

const std::string CARTE =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 400 300"><rect width="400" height="300" fill="#9cf"/>)"
    R"(<path d="M40 40L360 60L300 260L60 240z" fill="#dc9" stroke="#542"/><text x="150" y="150">Ys</text></svg>)";

std::string lire(const fs::path& f) {
  std::ifstream in(f, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Polls until `condition` holds; false past the guard (the test has failed).
bool attendre_que(const std::function<bool()>& condition) {
  const auto fin = std::chrono::steady_clock::now() + Processus::GARDE;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > fin) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// The children of a process, from every one of its threads.
std::vector<pid_t> enfants_de(pid_t parent) {
  std::vector<pid_t> pids;
  std::error_code ec;
  for (const auto& t : fs::directory_iterator("/proc/" + std::to_string(parent) + "/task", ec)) {
    std::istringstream liste(lire(t.path() / "children"));
    for (pid_t p; liste >> p;) pids.push_back(p);
  }
  return pids;
}

// A process's state letter (R, S, T, Z...); 0 once it is gone.
char etat(pid_t pid) {
  const auto stat = lire("/proc/" + std::to_string(pid) + "/stat");
  const auto fin = stat.rfind(')');
  return fin != std::string::npos && fin + 2 < stat.size() ? stat[fin + 2] : 0;
}

std::vector<pid_t> enfants_arretes(pid_t parent) {
  std::vector<pid_t> pids;
  for (const pid_t p : enfants_de(parent))
    if (etat(p) == 'T') pids.push_back(p);
  return pids;
}

enum class Lancement {
  Ordinaire,       // the build's program
  MoteurSuspendu,  // an installed copy whose renderer stops at its start while `suspendre` exists
  Processus1,      // the build's program, first process of a PID namespace of its own
};

// A studio started for one case, with a project to put pictures in.
struct Studio {
  RepertoireTemporaire dossier;
  fs::path suspendre = dossier.chemin() / "suspendre";
  std::optional<ZarnLance> zarn;
  std::int64_t manga = 0;

  explicit Studio(Lancement lancement) {
    fs::path programme = binaire_zarn();
    int arret = SIGTERM;
    if (lancement == Lancement::MoteurSuspendu) {
      const auto copie = dossier.chemin() / "programme";
      fs::create_directories(copie);
      fs::copy_file(binaire_zarn(), copie / "zarn");
      std::ofstream(copie / "zarn_rendu_svg")
          << "#!/bin/sh\nif [ -e '" << suspendre.string() << "' ]; then kill -STOP $$; fi\nexec '"
          << (binaire_zarn().parent_path() / "zarn_rendu_svg").string() << "' \"$@\"\n";
      fs::permissions(copie / "zarn_rendu_svg", fs::perms::owner_all);
      programme = copie / "zarn";
    } else if (lancement == Lancement::Processus1) {
      // unshare ignores the stop signals while it waits for the studio: the test stops the
      // studio itself (arreter_processus_1).
      programme = dossier.chemin() / "processus_1.sh";
      std::ofstream(programme) << "#!/bin/sh\nexec unshare --pid --fork --kill-child '" << binaire_zarn().string()
                               << "'\n";
      fs::permissions(programme, fs::perms::owner_all);
      arret = SIGKILL;
    }
    zarn.emplace(dossier.chemin() / "donnees", VariablesZarn{}, arret, programme);
    manga = zarn->creer_manga("Atlas");
  }
  std::string univers(const std::string& fin = {}) const {
    return "/api/mangas/" + std::to_string(manga) + "/univers" + fin;
  }
  ReponseTest importer(const std::string& svg, int largeur = 400, int hauteur = 300) const {
    return zarn->envoyer_octets(
        univers("/images?largeur=" + std::to_string(largeur) + "&hauteur=" + std::to_string(hauteur)), svg);
  }
  std::string derniere_image() const {
    const auto u = zarn->json_de("GET", univers());
    return std::to_string(u["images"].back()["id"].get<std::int64_t>());
  }
  // A raw request that the test can leave before its answer.
  ConnexionBrute demander(const std::string& cible) const {
    ConnexionBrute c(zarn->adresse.port);
    c.envoyer("GET " + cible + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(zarn->adresse.port) +
              "\r\nx-zarn-jeton: " + zarn->adresse.jeton + "\r\n\r\n");
    return c;
  }
  pid_t pid() const { return zarn->processus->pid(); }
  std::string journal() const { return zarn->processus->sortie(); }
  // The log reaches the test through a pipe read beside it: a line is waited for, not looked up.
  bool journal_dit(std::string_view ligne) const {
    return attendre_que([&] { return journal().find(ligne) != std::string::npos; });
  }
  void suspendre_le_moteur(bool oui) const {
    if (oui)
      std::ofstream(suspendre) << "";
    else
      fs::remove(suspendre);
  }
};

std::string code(const ReponseTest& r) {
  const auto j = json::lire(r.corps);
  return j && j->contains("code") ? (*j)["code"].get<std::string>() : std::string();
}

// A renderer stopped at its start is killed from outside with `signal` (a user, a closing login
// session, the system's out-of-memory killer): the upload is answered as one to send again, and
// sent again it is drawn and kept.
void moteur_tue_d_ailleurs(Studio& s, int signal) {
  s.suspendre_le_moteur(true);
  auto envoi = std::async(std::launch::async, [&] { return s.importer(CARTE); });
  ASSERT_TRUE(attendre_que([&] { return enfants_arretes(s.pid()).size() == 1; }));
  const pid_t moteur = enfants_arretes(s.pid()).front();
  s.suspendre_le_moteur(false);
  ASSERT_EQ(::kill(moteur, signal), 0);
  ::kill(moteur, SIGCONT);
  const auto refus = envoi.get();
  EXPECT_EQ(refus.statut, 503) << refus.corps;
  EXPECT_EQ(code(refus), "dessin_interrompu");
  EXPECT_TRUE(s.journal_dit("signal venu d'ailleurs")) << s.journal();
  const auto encore = s.importer(CARTE);
  ASSERT_EQ(encore.statut, 200) << encore.corps;
  EXPECT_EQ(s.zarn->envoyer("GET", s.univers("/images/" + s.derniere_image() + "/rendu?cote=200")).statut, 200);
}

// Two drawings whose renderers would never end by themselves, and whose askers leave: both are
// stopped, and a small drawing asked next is made (at most two children draw at once).
void demandeurs_partis(Studio& s) {
  ASSERT_EQ(s.importer(CARTE).statut, 200);
  const auto image = s.univers("/images/" + s.derniere_image() + "/rendu?cote=");
  s.suspendre_le_moteur(true);
  {
    const auto a = s.demander(image + "300");
    const auto b = s.demander(image + "301");
    ASSERT_TRUE(attendre_que([&] { return enfants_arretes(s.pid()).size() == 2; }));
    s.suspendre_le_moteur(false);
  }
  ASSERT_TRUE(attendre_que([&] { return enfants_de(s.pid()).empty(); })) << s.journal();
  EXPECT_TRUE(s.journal_dit("plus personne n'attend ce dessin")) << s.journal();
  const auto embleme = s.zarn->envoyer_octets("/api/rendus/svg?cote=32", CARTE);
  EXPECT_EQ(embleme.statut, 200) << embleme.corps;
  // Nothing was kept of the stopped drawings: asked again, they are made.
  EXPECT_EQ(s.zarn->envoyer("GET", image + "300").statut, 200);
}

struct Cas {
  const char* nom;
  Lancement lancement;
  std::function<void(Studio&)> epreuve;
};

const Cas CAS[] = {
    {"moteur tué d'ailleurs (SIGKILL)", Lancement::MoteurSuspendu,
     [](Studio& s) { moteur_tue_d_ailleurs(s, SIGKILL); }},
    {"moteur tué d'ailleurs (SIGTERM)", Lancement::MoteurSuspendu,
     [](Studio& s) { moteur_tue_d_ailleurs(s, SIGTERM); }},
    {"moteur tué d'ailleurs (SIGINT)", Lancement::MoteurSuspendu, [](Studio& s) { moteur_tue_d_ailleurs(s, SIGINT); }},
    {"moteur tué d'ailleurs (SIGHUP)", Lancement::MoteurSuspendu, [](Studio& s) { moteur_tue_d_ailleurs(s, SIGHUP); }},
    {"demandeurs partis", Lancement::MoteurSuspendu, demandeurs_partis},
    {"carte inoffensive et filtrée, déclarée 4096 × 3072", Lancement::Ordinaire,
     [](Studio& s) {
       // Whole at that size it would pass the CPU bound: it is taken in at the working size, and
       // shown close in by tiles.
       const auto r = s.importer(svg_carte_filtree(), 4096, 3072);
       ASSERT_EQ(r.statut, 200) << r.corps;
       const auto tuile =
           s.zarn->envoyer("GET", s.univers("/images/" + s.derniere_image() + "/tuile?niveau=0&x=3&y=2"));
       EXPECT_EQ(tuile.statut, 200) << tuile.corps;
       EXPECT_TRUE(tuile.corps.starts_with("\x89PNG"));
     }},
    {"dossier des dessins retiré", Lancement::Ordinaire,
     [](Studio& s) {
       ASSERT_EQ(s.importer(CARTE).statut, 200);
       const auto image = s.univers("/images/" + s.derniere_image() + "/rendu?cote=");
       const auto dossier = s.zarn->donnees / "rendus";
       ASSERT_TRUE(fs::is_directory(dossier));
       fs::remove_all(dossier);
       EXPECT_EQ(s.zarn->envoyer("GET", image + "120").statut, 200);
       ASSERT_TRUE(fs::is_directory(dossier));
       struct stat st {};
       ASSERT_EQ(::stat(dossier.c_str(), &st), 0);
       EXPECT_EQ(st.st_mode & 0777, 0700u);
       std::size_t dessins = 0;
       for (const auto& f : fs::directory_iterator(dossier)) dessins += f.path().extension() == ".png";
       EXPECT_EQ(dessins, 1u);
     }},
    {"studio en processus 1", Lancement::Processus1,
     [](Studio& s) {
       const auto enfants = enfants_de(s.pid());
       ASSERT_EQ(enfants.size(), 1u);
       // Its number in its own namespace, last on the line.
       const auto statut = lire("/proc/" + std::to_string(enfants.front()) + "/status");
       const auto nspid = statut.find("NSpid:");
       ASSERT_NE(nspid, std::string::npos);
       EXPECT_TRUE(statut.substr(0, statut.find('\n', nspid)).ends_with("\t1")) << statut;
       const auto r = s.importer(CARTE);
       ASSERT_EQ(r.statut, 200) << r.corps;
       const auto dessin = s.zarn->envoyer("GET", s.univers("/images/" + s.derniere_image() + "/rendu?cote=64"));
       EXPECT_EQ(dessin.statut, 200);
       EXPECT_TRUE(dessin.corps.starts_with("\x89PNG"));
       // Stopped as its container would be: the studio itself gets the signal.
       ::kill(enfants.front(), SIGTERM);
       EXPECT_EQ(s.zarn->processus->attendre_fin(), 0) << s.journal();
     }},
};

}  // namespace

TEST(DessinsDuProgramme, UneImageDessinableLEstQuoiQuIlArrive) {
  for (const auto& c : CAS) {
    SCOPED_TRACE(c.nom);
    Studio s(c.lancement);
    c.epreuve(s);
  }
}
