// The read of a stored 40 MiB SVG world picture, on the real program (zarn headless): the time of
// one GET, then of twelve at once with the process's resident memory before them and its peak
// during them. Measured twice on the same picture: served as stored (known as the cleaner's
// writing since its import), then cleaned again at every read, as a row another program wrote
// would be if the studio could keep no mark of it (what every read did before reads served known
// pictures as they are). Then the drawing the screens get (the kept PNG), beside a stored raster
// of the same weight that the same route serves as stored: the drawing's key is kept with the
// row, so that a drawn picture costs no read of its bytes.
// Needs build/app/zarn (or ZARN_BINAIRE_DIR). Usage: lecture_image_svg
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/pic_memoire.hpp"
#include "kit_test/repertoire.hpp"
#include "kit_test/zarn_lance.hpp"

namespace {

using namespace zarn;
using namespace zarn::test;
using Horloge = std::chrono::steady_clock;

constexpr std::size_t QUARANTE_MIO = std::size_t{40} << 20;
constexpr int ENSEMBLE = 12;

[[noreturn]] void echouer(const std::string& quoi) {
  std::fprintf(stderr, "échec : %s\n", quoi.c_str());
  std::exit(1);
}

double secondes_depuis(Horloge::time_point debut) {
  return std::chrono::duration<double>(Horloge::now() - debut).count();
}

// A picture the cleaner keeps as it is: one drawing whose description fills 40 MiB.
std::string image_40_mio() {
  const std::string debut = R"(<svg xmlns="http://www.w3.org/2000/svg"><desc>)", fin = "</desc></svg>";
  return debut + std::string(QUARANTE_MIO - debut.size() - fin.size(), 'a') + fin;
}

std::string lire(const ZarnLance& z, const std::string& chemin, std::size_t attendu) {
  auto r = z.envoyer("GET", chemin);
  if (r.statut != 200 || (attendu && r.corps.size() != attendu))
    echouer("lecture : " + std::to_string(r.statut) + ", " + std::to_string(r.corps.size()) + " octets");
  return std::move(r.corps);
}

void mesurer(const char* cas, const ZarnLance& z, const std::string& chemin, std::size_t taille) {
  const std::string pid = std::to_string(z.processus->pid());
  std::vector<double> seules;
  for (int i = 0; i < 3; ++i) {
    const auto debut = Horloge::now();
    lire(z, chemin, taille);
    seules.push_back(secondes_depuis(debut));
  }
  std::ranges::sort(seules);
  // The peak from here on: the kernel's high-water mark of the process, reset to what it holds.
  std::ofstream("/proc/" + pid + "/clear_refs") << "5";
  const long avant = bench::memoire_ko("VmRSS:", pid);
  const auto debut = Horloge::now();
  std::vector<std::thread> fils;
  for (int i = 0; i < ENSEMBLE; ++i) fils.emplace_back([&] { lire(z, chemin, taille); });
  for (auto& f : fils) f.join();
  const double ensemble = secondes_depuis(debut);
  const long pic = bench::memoire_ko("VmHWM:", pid);
  std::printf("%s : une lecture %.3f s (médiane de 3) ; %d à la fois %.2f s, mémoire %.0f Mo avant, pic %.0f Mo\n", cas,
              seules[1], ENSEMBLE, ensemble, avant / 1024.0, pic / 1024.0);
  std::fflush(stdout);
}

}  // namespace

int main() {
  RepertoireTemporaire dossier;
  const std::string image = image_40_mio();
  std::string chemin;
  std::int64_t id = 0;
  {
    ZarnLance z(dossier.chemin(), {});
    const auto manga = z.creer_manga("Atlas");
    const std::string univers = "/api/mangas/" + std::to_string(manga) + "/univers";
    const auto r = z.envoyer_octets(univers + "/images?largeur=4000&hauteur=3000", image);
    if (r.statut != 200) echouer("import : " + r.corps.substr(0, 300));
    id = z.json_de("GET", univers)["images"][0]["id"].get<std::int64_t>();
    chemin = univers + "/images/" + std::to_string(id);
    mesurer("servie telle quelle", z, chemin, image.size());
    // Drawn once here: what follows reads the kept drawing.
    lire(z, chemin + "/rendu?cote=2048", 0);
    mesurer("son dessin (gardé)", z, chemin + "/rendu?cote=2048", 0);
    if (!z.image_monde(manga, "Raster", image.size())) echouer("import du raster");
    const auto raster = z.json_de("GET", univers)["images"][1]["id"].get<std::int64_t>();
    mesurer("un raster du même poids", z, univers + "/images/" + std::to_string(raster) + "/rendu", image.size());
  }
  {
    // Zarn is stopped: its drawings' folder becomes a file, so that it keeps no mark at all.
    std::error_code ec;
    std::filesystem::remove_all(dossier.chemin() / "rendus", ec);
    std::ofstream(dossier.chemin() / "rendus") << "";
  }
  ZarnLance z(dossier.chemin(), {});
  mesurer("nettoyée à chaque lecture", z, chemin, image.size());
  return 0;
}
