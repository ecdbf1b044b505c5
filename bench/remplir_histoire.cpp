// Fills a data directory with the long story, for measurements of the interface against the real
// program: remplir_histoire <data directory> [--recherche] [--scenes]. Prints the manga id; zarn
// is then started on it. With --recherche, the texts the project search goes through are added
// too (about two million indexed words in all); with --scenes, 2,000 scenes of a million words
// in all (about 500 each).
#include <cstdio>
#include <string_view>

#include "bench/histoire_longue.hpp"
#include "bench/scenes_longues.hpp"
#include "noyau/base/base.hpp"

int main(int argc, char** argv) {
  using namespace zarn;
  bool recherche = false;
  bool scenes = false;
  bool compris = argc >= 2;
  for (int i = 2; i < argc; ++i) {
    const std::string_view option(argv[i]);
    if (option == "--recherche")
      recherche = true;
    else if (option == "--scenes")
      scenes = true;
    else
      compris = false;
  }
  if (!compris) {
    std::fprintf(stderr, "usage : remplir_histoire <dossier de données> [--recherche] [--scenes]\n");
    return 2;
  }
  auto base = ouvrir_base(argv[1]);
  if (!base) {
    std::fprintf(stderr, "%s\n", debug_erreur(base.error()).c_str());
    return 1;
  }
  auto h = avec_base(*base, [&](Connexion& c) -> Resultat<banc::HistoireLongue> {
    auto histoire = TRY(banc::remplir_histoire_longue(c));
    if (recherche) TRY(banc::ajouter_textes_recherche(c, histoire.manga_id));
    if (scenes) bench::ajouter_scenes_longues(c, histoire.manga_id, 2000, 1'000'000);
    return histoire;
  });
  if (!h) {
    std::fprintf(stderr, "%s\n", debug_erreur(h.error()).c_str());
    return 1;
  }
  std::printf("%lld\n", static_cast<long long>(h->manga_id));
  return 0;
}
