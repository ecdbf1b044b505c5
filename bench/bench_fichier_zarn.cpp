// Export and open of a large project: 20,000 ideas, 2,000 chapters, 1,000 scenes of 5 KB and
// 200 images of 1 to 4 MB. Reports the times and the peak resident memory of each step
// (VmHWM, reset before each step through /proc/self/clear_refs).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>

#include <unistd.h>
#include <string>

#include "bench/pic_memoire.hpp"
#include "noyau/base/base.hpp"
#include "noyau/fichier_zarn/export.hpp"
#include "noyau/fichier_zarn/import.hpp"

namespace {

using namespace zarn;

using bench::memoire_ko;
using bench::remettre_pic;

double mo(double octets) { return octets / (1024.0 * 1024.0); }

// The fixed seed gives the same project on every run. One transaction spares a commit for each of
// the many inserts.
void remplir(Connexion& c) {
  std::mt19937_64 alea(42);
  c.exec("BEGIN");
  c.exec("INSERT INTO manga (id, titre) VALUES (1, 'Grand projet')");
  c.exec("INSERT INTO fiche (id, manga_id, genre, nom) VALUES (1, 1, 'personnage', 'Aiko')");
  {
    SQLite::Statement arc(c, "INSERT INTO arc (id, manga_id, rang, titre) VALUES (?1, 1, ?1, 'Arc ' || ?1)");
    for (int a = 1; a <= 40; ++a) {
      // SQLite refuses new bindings on a statement that has run and not been reset; on the first
      // pass the reset does nothing.
      arc.reset();
      arc.bind(1, a);
      arc.exec();
    }
    SQLite::Statement ch(
        c, "INSERT INTO chapitre (id, arc_id, rang, titre, resume) VALUES (?1, ?2, ?1, 'Chapitre ' || ?1, ?3)");
    for (int i = 1; i <= 2000; ++i) {
      ch.reset();
      ch.bind(1, i);
      // Fifty chapters per arc: chapter 50 goes to arc 1, chapter 51 to arc 2 and chapter 2000 to
      // arc 40, the last one created.
      ch.bind(2, 1 + (i - 1) / 50);
      ch.bind(3, std::string(300, static_cast<char>('a' + i % 26)));
      ch.exec();
    }
  }
  {
    SQLite::Statement idee(
        c, "INSERT INTO idee (manga_id, texte, origine, statut, fiche_id) VALUES (1, ?1, 'auteur', 'canon', 1)");
    for (int i = 1; i <= 20000; ++i) {
      idee.reset();
      idee.bind(1, "Idée numéro " + std::to_string(i) + " : " + std::string(120, static_cast<char>('a' + i % 26)));
      idee.exec();
    }
  }
  {
    SQLite::Statement sc(
        c, "INSERT INTO scene (manga_id, chapitre_id, rang, titre, texte) VALUES (1, ?1, ?1, 'Scène', ?2)");
    std::string texte(5000, ' ');
    for (int i = 1; i <= 1000; ++i) {
      // Random letters keep the scenes from shrinking to nothing under compression, as one
      // repeated letter would.
      for (auto& ch : texte) ch = static_cast<char>('a' + alea() % 26);
      sc.reset();
      // The same number serves as chapter and rank, so chapters 1 to 1000 get one scene each and
      // the rest none.
      sc.bind(1, i);
      sc.bind(2, texte);
      sc.exec();
    }
  }
  {
    SQLite::Statement im(c,
                         "INSERT INTO lore_image (manga_id, nom, genre_image, largeur, hauteur, origine, image) "
                         "VALUES (1, 'image', 'image/png', 1024, 768, 'import', ?1)");
    std::string octets;
    const char* n = std::getenv("ZARN_BENCH_IMAGES");
    // The variable changes the number of pictures, and so the size of the project; text that is
    // not a number gives 0, hence no pictures.
    const int images = n ? std::atoi(n) : 200;
    for (int i = 0; i < images; ++i) {
      // Incompressible, as real pictures are.
      octets.resize((1u << 20) + alea() % (3u << 20));
      // Fills whole blocks of 8 bytes. When the size is not a multiple of 8, the last 1 to 7 bytes
      // keep what the buffer held.
      for (std::size_t k = 0; k + 8 <= octets.size(); k += 8) {
        const auto v = alea();
        std::memcpy(octets.data() + k, &v, 8);
      }
      std::memcpy(octets.data(), "\x89PNG", 4);
      im.reset();
      // SQLite reads straight from the buffer, which saves a copy of up to 4 MiB. The bytes must
      // therefore stay in place until exec() returns; the next pass changes them only after that.
      im.bindNoCopy(1, static_cast<const void*>(octets.data()), static_cast<int>(octets.size()));
      im.exec();
    }
  }
  c.exec("COMMIT");
  // Brings the pages into the main file, so the size printed by main covers the whole project.
  c.exec("PRAGMA wal_checkpoint(TRUNCATE)");
}

}  // namespace

struct Dossier {
  std::filesystem::path chemin_;
  Dossier() {
    // mkdtemp replaces the X's in place, so it needs a writable string, which then holds the real
    // name.
    std::string modele = (std::filesystem::temp_directory_path() / "zarn-bench-XXXXXX").string();
    if (!::mkdtemp(modele.data())) std::abort();
    chemin_ = modele;
  }
  ~Dossier() { std::filesystem::remove_all(chemin_); }
  const std::filesystem::path& chemin() const { return chemin_; }
};

int main() {
  // Declared before the database, so destroyed after it: the files are removed once the handle is
  // gone, on the early returns too.
  Dossier dossier;
  auto base = ouvrir_base(dossier.chemin());
  if (!base) return 1;
  auto debut = std::chrono::steady_clock::now();
  if (!avec_base(*base, [](Connexion& c) { remplir(c); })) return 1;
  auto secondes = [](auto depuis) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - depuis).count();
  };
  std::printf("projet généré en %.2f s, base de %.0f Mo\n", secondes(debut),
              mo(static_cast<double>(std::filesystem::file_size(dossier.chemin() / FICHIER_BASE))));

  // Time to attach a profiler to the two measured steps only.
  if (const char* pause = std::getenv("ZARN_BENCH_PAUSE")) {
    std::printf("pid %d\n", static_cast<int>(::getpid()));
    // Without the flush, a piped output could hold the pid back until the pause is over.
    std::fflush(stdout);
    ::sleep(static_cast<unsigned>(std::atoi(pause)));
  }
  // Generating the project may have reached a higher peak than the export; without this reset that
  // older figure would be reported.
  remettre_pic();
  const long avant_export = memoire_ko("VmRSS:");
  debut = std::chrono::steady_clock::now();
  auto fichier = avec_base(*base, [](Connexion& c) { return exporter_projet(c, 1); });
  const double t_export = secondes(debut);
  if (!fichier) {
    std::printf("export : %s\n", debug_erreur(fichier.error()).c_str());
    return 1;
  }
  // Read before anything else allocates, so the peak belongs to the export alone.
  const long pic_export = memoire_ko("VmHWM:");
  const double taille = static_cast<double>(fichier->size());

  // The exported file stays in memory as the input of the next step, so the new peak starts from a
  // level that includes it.
  remettre_pic();
  const long avant_import = memoire_ko("VmRSS:");
  debut = std::chrono::steady_clock::now();
  // Opens the file in the same database, which still holds the project it came from.
  auto ouvert = avec_base(*base, [&](Connexion& c) { return importer_projet(c, *fichier); });
  const double t_import = secondes(debut);
  if (!ouvert) {
    std::printf("ouverture : %s\n", debug_erreur(ouvert.error()).c_str());
    return 1;
  }
  const long pic_import = memoire_ko("VmHWM:");

  std::printf("fichier .zarn : %.0f Mo\n", mo(taille));
  // The ratio compares bytes with bytes: a peak of 1048576 kB for a file of 512 MiB prints 2.00.
  std::printf("export    : %.2f s, mémoire de pointe %.0f Mo (%.0f Mo avant), %.2f × le fichier\n", t_export,
              pic_export / 1024.0, avant_export / 1024.0, pic_export * 1024.0 / taille);
  std::printf(
      "ouverture : %.2f s, mémoire de pointe %.0f Mo (%.0f Mo avant, fichier reçu compris), %.2f × le fichier\n",
      t_import, pic_import / 1024.0, avant_import / 1024.0, pic_import * 1024.0 / taille);
  return 0;
}
