// Fills a data directory with the long story, for measurements of the interface against the real
// program: remplir_histoire <data directory> [--recherche]. Prints the manga id; zarn is then
// started on it. With --recherche, the texts the project search goes through are added too
// (about two million indexed words in all).
#include <cstdio>
#include <string_view>

#include "bench/histoire_longue.hpp"
#include "noyau/base/base.hpp"

int main(int argc, char** argv) {
  using namespace zarn;
  const bool recherche = argc == 3 && std::string_view(argv[2]) == "--recherche";
  if (argc != 2 && !recherche) {
    std::fprintf(stderr, "usage : remplir_histoire <dossier de données> [--recherche]\n");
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
    return histoire;
  });
  if (!h) {
    std::fprintf(stderr, "%s\n", debug_erreur(h.error()).c_str());
    return 1;
  }
  std::printf("%lld\n", static_cast<long long>(h->manga_id));
  return 0;
}
