// A project file of about 1 MB whose one idea holds 200,000,000 characters (deflate packs them
// 200 to 1), or of many ideas each within the bound on rows but past the bound on all rows
// together: how long opening it takes, and the peak resident memory of that step (VmHWM, reset
// before it), until it is refused. `ligne_geante [characters [file [ideas]]]`: the file is also
// written there (an empty name: nowhere), to send it to the real program; `ideas` of that many
// characters each (1 by default).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/base_temporaire.hpp"
#include "bench/pic_memoire.hpp"
#include "noyau/base/base.hpp"
#include "noyau/fichier_zarn/export.hpp"
#include "noyau/fichier_zarn/import.hpp"

namespace {

using namespace zarn;

double mo(double octets) { return octets / (1024.0 * 1024.0); }

}  // namespace

int main(int argc, char** argv) {
  const long long caracteres = argc > 1 ? std::atoll(argv[1]) : 200'000'000LL;
  const long long idees = argc > 3 ? std::atoll(argv[3]) : 1;
  std::string fichier;
  {
    // The file as the exporter writes it, from a project whose idea was made that long by hand.
    bench::BaseTemporaire source;
    auto fait = avec_base(source.base, [&](Connexion& c) {
      c.exec("INSERT INTO manga (id, titre) VALUES (1, 'Idée géante')");
      c.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(idees) +
             ") INSERT INTO idee (manga_id, texte, origine, statut) SELECT 1, printf('%.*c', " +
             std::to_string(caracteres) + ", 'x'), 'auteur', 'canon' FROM n");
      return exporter_projet(c, 1);
    });
    if (!fait) {
      std::printf("export : %s\n", debug_erreur(fait.error()).c_str());
      return 1;
    }
    fichier = std::move(*fait);
  }
  if (argc > 2 && *argv[2]) std::ofstream(argv[2], std::ios::binary) << fichier;
  bench::BaseTemporaire live;
  bench::remettre_pic();
  const long avant = bench::memoire_ko("VmRSS:");
  const auto debut = std::chrono::steady_clock::now();
  auto ouvert = avec_base(live.base, [&](Connexion& c) { return importer_projet(c, fichier); });
  const double duree = std::chrono::duration<double>(std::chrono::steady_clock::now() - debut).count();
  const long pic = bench::memoire_ko("VmHWM:");
  std::printf("fichier .zarn : %.2f Mo, %lld idée(s) de %lld caractères\n", mo(static_cast<double>(fichier.size())),
              idees, caracteres);
  std::printf("ouverture : %s en %.2f s, mémoire de pointe %.0f Mo (%.0f Mo avant, fichier reçu compris)\n",
              ouvert ? "acceptée" : debug_erreur(ouvert.error()).c_str(), duree, pic / 1024.0, avant / 1024.0);
  return 0;
}
