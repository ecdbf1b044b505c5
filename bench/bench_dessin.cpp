// Peak memory of one redraw of a 40 MiB map picture, in process, against the marketplace named
// by ZARN_OPENROUTER_ADRESSE (bench/memoire_dessin.py starts a fake one and reads the figures).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "serveur/carte_monde/styles_ia.hpp"

namespace {

using namespace zarn;

// The kernel gives this peak in kB after some blanks; stod skips them and stops at the unit, so
// 204800 kB returns 200. Without such a line the result is 0.
double pic_mio() {
  std::ifstream f("/proc/self/status");
  std::string ligne;
  while (std::getline(f, ligne))
    if (ligne.rfind("VmHWM:", 0) == 0) return std::stod(ligne.substr(6)) / 1024.0;
  return 0;
}

void BM_dessin_40_mio(benchmark::State& etat) {
  const auto dossier = std::filesystem::temp_directory_path() / ("zarn-bench-dessin-" + std::to_string(getpid()));
  std::filesystem::create_directories(dossier);
  auto base = *ouvrir_base(dossier);
  avec_base(base, [](Connexion& c) {
    c.exec("INSERT INTO manga (titre) VALUES ('Atlas')");
    // The stored picture is a single byte, so the row adds almost nothing to memory; the large
    // picture is passed to the call directly.
    c.exec(
        "INSERT INTO lore_image (manga_id, genre_image, largeur, hauteur, origine, image) "
        "VALUES (1, 'image/png', 4000, 3000, 'import', x'00')");
  });
  auto coffre = std::make_shared<CoffreMemoire>();
  coffre->ecrire_coffre(ENTREE_MON_IA, "sk-or-v1-banc");
  auto mon_ia = creer_etat_mon_ia(std::nullopt, coffre, nullptr, 0);
  std::string image = std::string("\x89PNG\r\n\x1A\n", 8);
  // Only the PNG signature is real; the padding brings the size to 1 KiB under the limit.
  image.resize(carte_monde::TAILLE_MAX_STYLE - 1024, 'p');
  // Read once the big picture is in memory, so the rise between the two counters comes from what
  // follows.
  const double avant = pic_mio();
  std::optional<Erreur> echec;
  for (auto _ : etat) {
    auto r = carte_monde::dessiner_carte(base, *mon_ia, 1, 1, "aquarelle", image);
    if (!r) echec = r.error();
  }
  if (echec) etat.SkipWithError(debug_erreur(*echec).c_str());
  etat.counters["pic_avant_Mio"] = avant;
  etat.counters["pic_apres_Mio"] = pic_mio();
  std::filesystem::remove_all(dossier);
}

// The peak never falls by itself, so further passes would blend into one figure.
BENCHMARK(BM_dessin_40_mio)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
