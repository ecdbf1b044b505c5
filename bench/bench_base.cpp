// Opening and migrating the database: a fresh file, a file already current, and an old
// version-12 file holding 100,000 ideas and 10,000 links.
#include <cstdlib>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>

#include <benchmark/benchmark.h>

#include "noyau/base/base.hpp"
#include "noyau/base/migrations.hpp"

namespace fs = std::filesystem;
using namespace zarn;

namespace {

fs::path dossier_temporaire() {
  std::string modele = (fs::temp_directory_path() / "zarn-bench-XXXXXX").string();
  if (!mkdtemp(modele.data())) throw std::runtime_error("mkdtemp");
  return modele;
}

// In WAL mode SQLite keeps "-wal" and "-shm" files beside the main one. fs::remove accepts a
// missing file, so an empty directory is fine.
void effacer_base(const fs::path& dossier) {
  for (const char* suffixe : {"", "-wal", "-shm"}) fs::remove(dossier / (std::string(FICHIER_BASE) + suffixe));
}

void BM_MigrationBaseNeuve(benchmark::State& etat) {
  const auto dossier = dossier_temporaire();
  for (auto _ : etat) {
    auto base = ouvrir_base(dossier);
    if (!base) etat.SkipWithError(debug_erreur(base.error()).c_str());
    etat.PauseTiming();
    // Drops the handle on the database before its files are deleted; the pause keeps both steps
    // out of the time.
    base = Resultat<BasePartagee>{};
    effacer_base(dossier);
    etat.ResumeTiming();
  }
  fs::remove_all(dossier);
}
BENCHMARK(BM_MigrationBaseNeuve)->Unit(benchmark::kMillisecond);

void BM_ReouvertureBaseAJour(benchmark::State& etat) {
  const auto dossier = dossier_temporaire();
  { auto base = ouvrir_base(dossier); }
  for (auto _ : etat) {
    // The result dies at the end of each pass with the timer running, so releasing it counts too.
    auto base = ouvrir_base(dossier);
    if (!base) etat.SkipWithError(debug_erreur(base.error()).c_str());
    benchmark::DoNotOptimize(base);
  }
  fs::remove_all(dossier);
}
BENCHMARK(BM_ReouvertureBaseAJour)->Unit(benchmark::kMillisecond);

// Built once: a version-12 file with 10 projects, 1,000 sheets, 10,000 links, 100,000 ideas.
const fs::path& modele_v12() {
  static const fs::path chemin = [] {
    const auto dossier = dossier_temporaire();
    const auto fichier = dossier / "v12.sqlite";
    auto c = ouvrir_connexion(fichier);
    if (!c) throw std::runtime_error(debug_erreur(c.error()));
    Connexion& cx = **c;
    // Stops after the first twelve migrations to leave the old schema. The list must hold at least
    // twelve.
    auto r = executer_migrations(cx, std::span(liste_migrations()).first(12));
    if (!r) throw std::runtime_error(debug_erreur(r.error()));
    TransactionEcriture tx(cx);
    for (int m = 1; m <= 10; ++m) cx.exec("INSERT INTO manga (id, titre) VALUES (" + std::to_string(m) + ", 'Projet')");
    {
      SQLite::Statement st(
          cx, "INSERT INTO fiche (id, manga_id, genre, nom) VALUES (?1, ?2, 'personnage', 'Perso ' || ?1)");
      for (int f = 1; f <= 1000; ++f) {
        st.bind(1, f);
        // Blocks of 100 sheets per project: sheet 250 gives 249 / 100 + 1 = project 3.
        st.bind(2, (f - 1) / 100 + 1);
        st.exec();
        st.reset();
      }
    }
    {
      SQLite::Statement st(cx,
                           "INSERT INTO relation (manga_id, de, vers, nature, detail) VALUES (?1, ?2, ?3, 'rivaux', "
                           "'une longue histoire commune')");
      for (int r = 0; r < 10000; ++r) {
        // Both ends of a link stay in one project, whose sheets run from m * 100 + 1 to m * 100 +
        // 100. For r = 25, m is 5, de is 503 and vers is 501 + (2 + 1 + 4) = 508, all in project
        // 6.
        const int m = r % 10;
        const int de = m * 100 + 1 + (r / 10) % 100;
        const int vers = m * 100 + 1 + (r / 10 + 1 + r % 7) % 100;
        st.bind(1, m + 1);
        st.bind(2, de);
        st.bind(3, vers == de ? m * 100 + 1 + (de % 100) : vers);
        st.exec();
        st.reset();
      }
    }
    {
      SQLite::Statement st(cx,
                           "INSERT INTO idee (manga_id, texte, origine, statut, fiche_id) VALUES (?1, "
                           "'Une idée de scène où le héros hésite avant de franchir le pont numéro ' || ?2, "
                           "'auteur', 'carnet', ?3)");
      for (int i = 0; i < 100000; ++i) {
        st.bind(1, i % 10 + 1);
        st.bind(2, i);
        // One idea in three gets a sheet of its own project: i = 57 gives project 8 and sheet 758.
        // The others bind NULL explicitly, because reset() keeps the previous bindings and the
        // last sheet would carry over.
        if (i % 3 == 0)
          st.bind(3, (i % 10) * 100 + 1 + i % 100);
        else
          st.bind(3);
        st.exec();
        st.reset();
      }
    }
    tx.valider();
    // Moves the committed pages from the WAL into the main file, the only one the benchmark
    // copies.
    cx.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    return fichier;
  }();
  return chemin;
}

void BM_MiseANiveauDepuisV12(benchmark::State& etat) {
  const auto& modele = modele_v12();
  const auto dossier = dossier_temporaire();
  for (auto _ : etat) {
    etat.PauseTiming();
    // Clears the previous pass: copy_file fails on an existing target, and a leftover WAL must not
    // sit beside the new copy.
    effacer_base(dossier);
    fs::copy_file(modele, dossier / FICHIER_BASE);
    etat.ResumeTiming();
    auto base = ouvrir_base(dossier);
    if (!base) etat.SkipWithError(debug_erreur(base.error()).c_str());
    etat.PauseTiming();
    base = Resultat<BasePartagee>{};
    etat.ResumeTiming();
  }
  fs::remove_all(dossier);
  fs::remove_all(modele.parent_path());
}
// With a fixed count the library makes no trial calls to find one, which matters because the
// function deletes the model at its end.
BENCHMARK(BM_MiseANiveauDepuisV12)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
