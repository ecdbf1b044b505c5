// Fills a data directory with the long story, for measurements of the interface against the real
// program: remplir_histoire <data directory>. Prints the manga id; zarn is then started on it.
#include <cstdio>

#include "bench/histoire_longue.hpp"
#include "noyau/base/base.hpp"

int main(int argc, char** argv) {
  using namespace zarn;
  if (argc != 2) {
    std::fprintf(stderr, "usage : remplir_histoire <dossier de données>\n");
    return 2;
  }
  auto base = ouvrir_base(argv[1]);
  if (!base) {
    std::fprintf(stderr, "%s\n", debug_erreur(base.error()).c_str());
    return 1;
  }
  auto h = avec_base(*base, [](Connexion& c) { return banc::remplir_histoire_longue(c); });
  if (!h) {
    std::fprintf(stderr, "%s\n", debug_erreur(h.error()).c_str());
    return 1;
  }
  std::printf("%lld\n", static_cast<long long>(h->manga_id));
  return 0;
}
