// Built-in dictation on Linux in real time: Debian's recording "go forward ten meters" fed at the
// pace of a microphone through the engine's worker and PocketSphinx, one session per iteration.
// Counters: `latence_ms`, from the end of speech in the recording to the final text reaching the
// rappel (the voice detector's trailing silence included); `cpu_pct`, the process's CPU time over
// the listening time (ready → final), as a share of one core.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <ctime>
#include <future>
#include <mutex>

#include "serveur/dictee/moteur_linux.hpp"
#include "serveur/dictee/sphinx.hpp"
#include "serveur/dictee/tests/enregistrement.hpp"

using namespace zarn::dictee;
using namespace std::chrono_literals;

namespace {

using Horloge = std::chrono::steady_clock;

// Seconds from the start of the recording to the end of its last 10 ms window louder than a tenth
// of the loudest one.
double fin_de_parole(const std::vector<std::int16_t>& s) {
  constexpr std::size_t FENETRE = TAUX_VOIX / 100;
  std::vector<double> energies;
  for (std::size_t i = 0; i + FENETRE <= s.size(); i += FENETRE) {
    double e = 0;
    for (std::size_t j = i; j < i + FENETRE; ++j) e += double(s[j]) * s[j];
    energies.push_back(std::sqrt(e / FENETRE));
  }
  const double max = *std::max_element(energies.begin(), energies.end());
  std::size_t derniere = 0;
  for (std::size_t i = 0; i < energies.size(); ++i)
    if (energies[i] > max / 10) derniere = i;
  return double((derniere + 1) * FENETRE) / TAUX_VOIX;
}

double cpu_processus() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

struct Instants {
  std::mutex m;
  std::condition_variable cv;
  std::optional<Horloge::time_point> pret, final, fin;
  double cpu_pret = 0, cpu_final = 0;
  std::string texte;
};

void BM_DicteeTempsReel(benchmark::State& state) {
  const auto parole = essai::lire_enregistrement();
  const auto fin_parole = std::chrono::duration<double>(fin_de_parole(parole));
  ReglagesMoteurLinux reglages;
  reglages.muet_max = 60s;
  auto moteur = MoteurLinux::lancer(
      std::make_shared<ReconnaisseursSphinx>(std::string(DOSSIER_MODELES_SPHINX), std::filesystem::path()),
      essai::micro_enregistre(true), reglages);
  if (moteur->preparer("en")) {  // the model loads before anything is measured
    state.SkipWithError("pas de modèle anglais");
    return;
  }
  std::uint64_t session = 0;
  double latence = 0, cpu = 0;
  for (auto _ : state) {
    auto i = std::make_shared<Instants>();
    moteur->commencer(++session, "en", [i](EvenementDictee e) {
      std::lock_guard l(i->m);
      const auto t = Horloge::now();
      if (e.type == TypeEvenement::Pret) {
        i->pret = t;
        i->cpu_pret = cpu_processus();
      } else if (e.type == TypeEvenement::Final && !i->final) {
        i->final = t;
        i->cpu_final = cpu_processus();
        i->texte = e.texte.value_or("");
      } else if (e.type == TypeEvenement::Fin || e.type == TypeEvenement::Erreur) {
        i->fin = t;
      }
      i->cv.notify_all();
    });
    std::unique_lock l(i->m);
    if (!i->cv.wait_for(l, 30s, [&] { return i->final.has_value(); })) {
      state.SkipWithError("pas de texte final");
      return;
    }
    const auto ecoute = std::chrono::duration<double>(*i->final - *i->pret).count();
    latence += std::chrono::duration<double, std::milli>(*i->final - (*i->pret + fin_parole)).count();
    cpu += (i->cpu_final - i->cpu_pret) / ecoute * 100;
    l.unlock();
    moteur->arreter(session);
    l.lock();
    i->cv.wait_for(l, 10s, [&] { return i->fin.has_value(); });
  }
  state.counters["latence_ms"] = latence / double(state.iterations());
  state.counters["cpu_pct"] = cpu / double(state.iterations());
}
BENCHMARK(BM_DicteeTempsReel)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

// Listening to a quiet room: three seconds of silence in real time. `cpu_pct` as above.
void BM_DicteeSilence(benchmark::State& state) {
  ReglagesMoteurLinux reglages;
  reglages.muet_max = 60s;
  auto silence = []() -> ResultatMoteur<std::unique_ptr<SourceVoix>> {
    return std::unique_ptr<SourceVoix>(
        std::make_unique<essai::SourceEnregistrement>(std::vector<std::int16_t>{}, true, 4));
  };
  auto moteur = MoteurLinux::lancer(
      std::make_shared<ReconnaisseursSphinx>(std::string(DOSSIER_MODELES_SPHINX), std::filesystem::path()), silence,
      reglages);
  if (moteur->preparer("en")) {
    state.SkipWithError("pas de modèle anglais");
    return;
  }
  std::uint64_t session = 0;
  double cpu = 0;
  for (auto _ : state) {
    auto pret = std::make_shared<std::promise<void>>();
    moteur->commencer(++session, "en", [pret](EvenementDictee e) {
      if (e.type == TypeEvenement::Pret) pret->set_value();
    });
    pret->get_future().wait();
    const double avant = cpu_processus();
    std::this_thread::sleep_for(3s);  // the span measured
    cpu += (cpu_processus() - avant) / 3 * 100;
    moteur->annuler(session);
  }
  state.counters["cpu_pct"] = cpu / double(state.iterations());
}
BENCHMARK(BM_DicteeSilence)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
