// Fills a data directory with the long story, for measurements against the real program:
// remplir_histoire <data directory> [--recherche] [--scenes] [--complet] [--facteur N]. Prints
// the manga id; zarn is then started on it. With --recherche, the texts the project search goes
// through are added too (about two million indexed words in all); with --scenes, 2,000 scenes of
// a million words in all (about 500 each); with --complet, everything the project's screens read
// beyond the story (search texts, box, sessions, scenes, lore, power systems); --facteur
// multiplies every count but the long scenes'.
#include <charconv>
#include <cstdio>
#include <string_view>

#include "bench/histoire_longue.hpp"
#include "bench/scenes_longues.hpp"
#include "noyau/base/base.hpp"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage : remplir_histoire <dossier de données> [--recherche] [--scenes] [--complet] [--facteur N]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace zarn;
  if (argc < 2) return usage();
  bool recherche = false, scenes = false, complet = false;
  int facteur = 1;
  for (int i = 2; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "--recherche") {
      recherche = true;
    } else if (a == "--scenes") {
      scenes = true;
    } else if (a == "--complet") {
      complet = true;
    } else if (a == "--facteur" && i + 1 < argc) {
      const std::string_view n = argv[++i];
      if (std::from_chars(n.data(), n.data() + n.size(), facteur).ptr != n.data() + n.size() || facteur < 1)
        return usage();
    } else {
      return usage();
    }
  }
  auto base = ouvrir_base(argv[1]);
  if (!base) {
    std::fprintf(stderr, "%s\n", debug_erreur(base.error()).c_str());
    return 1;
  }
  auto h = avec_base(*base, [&](Connexion& c) -> Resultat<banc::HistoireLongue> {
    auto histoire = TRY(banc::remplir_histoire_longue(c, banc::histoire_a_l_echelle(facteur)));
    if (complet)
      TRY(banc::completer_projet(c, histoire, banc::complement_a_l_echelle(facteur)));
    else if (recherche)
      TRY(banc::ajouter_textes_recherche(c, histoire.manga_id, facteur));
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
