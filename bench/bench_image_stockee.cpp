// GET of a stored 40 MiB SVG world picture through its registered handler, without the socket:
// the read under the lock, the digests, the reply. Served as stored (known as the cleaner's
// writing once read, by a mark in the drawings' folder), then cleaned at every read, as when no
// mark can be kept.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/base_temporaire.hpp"
#include "bench/routes_banc.hpp"

namespace {

using namespace zarn;

constexpr std::size_t QUARANTE_MIO = std::size_t{40} << 20;

// A picture the cleaner keeps as it is: one drawing whose description fills 40 MiB.
std::string image_40_mio() {
  const std::string debut = R"(<svg xmlns="http://www.w3.org/2000/svg"><desc>)", fin = "</desc></svg>";
  return debut + std::string(QUARANTE_MIO - debut.size() - fin.size(), 'a') + fin;
}

void BM_lecture_image_svg_40_mio(benchmark::State& etat) {
  const bool marquee = etat.range(0) != 0;
  bench::BaseTemporaire t;
  const std::string image = image_40_mio();
  auto pret = avec_base(t.base, [&](Connexion& c) -> Resultat<void> {
    c.exec("INSERT INTO manga (titre) VALUES ('Atlas')");
    SQLite::Statement st(c,
                         "INSERT INTO lore_image (manga_id, genre_image, largeur, hauteur, origine, image) "
                         "VALUES (1, 'image/svg+xml', 4000, 3000, 'import', ?1)");
    st.bindNoCopy(1, static_cast<const void*>(image.data()), static_cast<int>(image.size()));
    st.exec();
    return {};
  });
  if (!pret) {
    etat.SkipWithError(debug_erreur(pret.error()).c_str());
    return;
  }
  const bench::RoutesBanc routes(t.base, marquee ? t.dossier / "rendus" : std::filesystem::path());
  for (auto _ : etat) {
    auto r = routes.get("/api/mangas/1/univers/images/1");
    if (r.statut != 200 || r.corps.size() != image.size()) {
      etat.SkipWithError("lecture refusée");
      return;
    }
    benchmark::DoNotOptimize(r.corps.data());
  }
}

BENCHMARK(BM_lecture_image_svg_40_mio)
    ->ArgName("marquee")
    ->Arg(1)
    ->Arg(0)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
