// The analysis measured on a generated manuscript, for bench/analyse_pandoc.sh:
//   manuscrit generer N txt|docx|epub FICHIER   writes a manuscript of N words
//   manuscrit analyser FICHIER...               analyses the files as an import does, and prints
//                                               what it found, the wall time and the peak memory
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "bench/manuscrit_genere.hpp"
#include "bench/pic_memoire.hpp"
#include "import/analyse/analyse.hpp"

namespace {

using namespace zarn;

int generer(std::size_t mots, std::string_view format, const char* chemin) {
  std::string octets;
  if (format == "txt")
    octets = bench::manuscrit_txt(mots);
  else if (format == "docx")
    octets = bench::manuscrit_docx(mots);
  else if (format == "epub")
    octets = bench::manuscrit_epub(mots);
  else
    return 2;
  std::ofstream(chemin, std::ios::binary) << octets;
  return 0;
}

// PDF files are read by the studio's program, built beside this one.
int analyser_fichiers(const LecteurPdf& lecteur, int n, char** chemins) {
  const auto debut = std::chrono::steady_clock::now();
  std::vector<std::string> contenus;
  for (int i = 0; i < n; ++i) {
    std::ifstream f(chemins[i], std::ios::binary);
    if (!f) return 1;
    contenus.emplace_back(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  }
  std::vector<manuscrit::FichierManuscrit> fichiers;
  for (int i = 0; i < n; ++i) fichiers.push_back({chemins[i], contenus[static_cast<std::size_t>(i)]});
  // The longest wait between two questions before the merge: how late a cancel can be heard. In
  // wall time, and in the thread's processor time, which a loaded machine does not stretch.
  std::size_t appels = 0;
  const auto processeur_ms = [] {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
  };
  auto dernier = std::chrono::steady_clock::now();
  double dernier_processeur = processeur_ms();
  double ecart_max_ms = 0, ecart_processeur_max_ms = 0, fusion_ms = 0;
  std::string precedent = "debut", ecart_entre;
  const auto a = manuscrit::analyser(
      fichiers,
      [&](std::uint8_t, std::string_view etape, std::string_view) {
        const auto maintenant = std::chrono::steady_clock::now();
        const double processeur = processeur_ms();
        const double ecart = std::chrono::duration<double, std::milli>(maintenant - dernier).count();
        if (etape == "fini") {
          fusion_ms = ecart;
        } else {
          if (ecart > ecart_max_ms) {
            ecart_max_ms = ecart;
            ecart_entre = precedent + " > " + std::string(etape);
          }
          ecart_processeur_max_ms = std::max(ecart_processeur_max_ms, processeur - dernier_processeur);
        }
        precedent = etape;
        dernier = maintenant;
        dernier_processeur = processeur;
        ++appels;
        return true;
      },
      lecteur);
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - debut).count();
  if (!a) return 1;
  std::size_t mots = 0, gardees = 0;
  for (const auto& f : a->fichiers) mots += f.mots;
  for (const auto& e : a->entites) gardees += e.garder;
  std::printf("mots %zu chapitres %zu entites %zu (%zu gardees) relations %zu faits %zu evenements %zu appels %zu\n",
              mots, a->chapitres.size(), a->entites.size(), gardees, a->relations.size(), a->faits.size(),
              a->evenements.size(), appels);
  std::printf("temps_ms %.0f pic_ko %ld ecart_max_ms %.1f (%s) ecart_processeur_max_ms %.1f fusion_ms %.1f\n", ms,
              bench::memoire_ko("VmHWM:"), ecart_max_ms, ecart_entre.c_str(), ecart_processeur_max_ms, fusion_ms);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view commande = argc > 1 ? argv[1] : "";
  if (commande == "generer" && argc == 5) return generer(std::strtoull(argv[2], nullptr, 10), argv[3], argv[4]);
  if (commande == "analyser" && argc > 2) {
    const auto ici = std::filesystem::canonical("/proc/self/exe").parent_path();
    return analyser_fichiers(LecteurPdf{.programme = ici.parent_path() / "app" / "zarn"}, argc - 2, argv + 2);
  }
  std::cerr << "usage: manuscrit generer N txt|docx|epub FICHIER | manuscrit analyser FICHIER...\n";
  return 2;
}
