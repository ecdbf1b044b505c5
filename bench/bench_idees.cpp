// Ideas and the guided path on the long story (50,000 ideas over 500 sheets, 2,000 path answers):
// pages of the filed ideas, the reserve and one sheet, with and without a search; the largest page
// written as a value and in one pass; the path view;
// and a filing of 50 notebook ideas, the backup copy of the whole database included. Routes are
// called as the server calls them, without the socket. Goal: each page under 20 ms.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "bench/appel_route.hpp"
#include "bench/base_temporaire.hpp"
#include "bench/histoire_longue.hpp"
#include "serveur/fonctionnalites.hpp"
#include "serveur/idees/page.hpp"
#include "serveur/idees/seance.hpp"

using namespace zarn;

namespace {

struct Idees : bench::BaseTemporaire {
  banc::HistoireLongue h;
  std::filesystem::path sauvegardes = dossier / "sauvegardes";
  http::Routeur routeur;

  Idees() {
    auto r = avec_base(base, [](Connexion& c) { return banc::remplir_histoire_longue(c); });
    if (!r) throw std::runtime_error(debug_erreur(r.error()));
    h = std::move(*r);
    EtatServeur etat;
    etat.base = base;
    etat.dossier_sauvegardes = sauvegardes;
    routeur = routeur_api(etat);
  }
  std::string chemin(const std::string& suite) const { return "/api/mangas/" + std::to_string(h.manga_id) + suite; }
  ReponseHttp get(const std::string& suite, const std::string& requete = {}) const {
    return bench::appeler_route(routeur, http::Methode::Get, chemin(suite), requete);
  }
  ReponseHttp post(const std::string& suite, const std::string& corps) const {
    return bench::appeler_route(routeur, http::Methode::Post, chemin(suite), {}, corps);
  }
};

Idees& idees() {
  static Idees i;
  return i;
}

void verifier(benchmark::State& etat, const ReponseHttp& r) {
  if (r.statut != 200) etat.SkipWithError(("statut " + std::to_string(r.statut) + " : " + r.corps).c_str());
  etat.counters["octets_reponse"] = static_cast<double>(r.corps.size());
}

void page(benchmark::State& etat, const std::string& requete) {
  auto& i = idees();
  for (auto _ : etat) verifier(etat, i.get("/idees/page", requete));
}

void BM_page_rangees(benchmark::State& etat) { page(etat, "liste=rangees"); }
void BM_page_rangees_loin(benchmark::State& etat) { page(etat, "liste=rangees&debut=24000&nombre=200"); }
void BM_page_rangees_cherche_partout(benchmark::State& etat) { page(etat, "liste=rangees&cherche=secret"); }
void BM_page_rangees_cherche_rare(benchmark::State& etat) { page(etat, "liste=rangees&cherche=Id%C3%A9e+4999+"); }
void BM_page_reserve_cherche(benchmark::State& etat) { page(etat, "liste=reserve&cherche=secret&nombre=200"); }
void BM_page_fiche(benchmark::State& etat) {
  page(etat, "liste=fiche:" + std::to_string(idees().h.fiches[2]) + "&cherche=regard");
}

// The largest page (200 filed ideas) written as the route writes it, as a value, and in one pass:
// what answering it as a value costs beside the page's read.
void ecrire_page(benchmark::State& etat, bool valeur) {
  auto& i = idees();
  const auto lue = avec_base(i.base, [&](Connexion& c) {
    return page_idees(c, i.h.manga_id, ListeIdees{ListeIdees::Genre::Rangees, 0}, "", 24000, NOMBRE_MAX);
  });
  if (!lue) throw std::runtime_error(debug_erreur(lue.error()));
  for (auto _ : etat) {
    std::string corps = valeur ? json::ecrire(json::JsonOrdonne(*lue)) : texte_json(*lue);
    benchmark::DoNotOptimize(corps);
    etat.counters["octets_reponse"] = static_cast<double>(corps.size());
  }
}
void BM_ecrire_page_valeur(benchmark::State& etat) { ecrire_page(etat, true); }
void BM_ecrire_page_une_passe(benchmark::State& etat) { ecrire_page(etat, false); }

void BM_get_histoire(benchmark::State& etat) {
  auto& i = idees();
  for (auto _ : etat) verifier(etat, i.get("/histoire"));
}

// Each round opens a session and notes 50 ideas (not timed), then files them: a fifth to an
// existing sheet, a fifth to a sheet by name, the rest to the reserve or away, then the copy.
void BM_ranger_50_idees(benchmark::State& etat) {
  auto& i = idees();
  const auto fiche = std::to_string(i.h.fiches.front());
  for (auto _ : etat) {
    etat.PauseTiming();
    const auto seance =
        std::to_string(avec_base(i.base, [&](Connexion& c) { return ouvrir_seance(c, i.h.manga_id); })->seance.id);
    std::string decisions = "[";
    for (int n = 0; n < 50; ++n) {
      const auto idee = i.post("/seance/" + seance + "/idees", R"({"texte":"Une idée de séance."})");
      const auto id = json::lire(idee.corps)->at("id").get<std::int64_t>();
      const char* rangements[] = {R"({"vers":"fiche","fiche_id":)",
                                  R"({"vers":"nouvelle_fiche","genre":"personnage","nom":"Nouveau"})",
                                  R"({"vers":"reserve"})", R"({"vers":"ecarter"})", R"({"vers":"reserve"})"};
      std::string rangement = rangements[n % 5];
      if (n % 5 == 0) rangement += fiche + "}";
      decisions += (n ? "," : "") + (R"({"idee_id":)" + std::to_string(id) + R"(,"rangement":)" + rangement + "}");
    }
    decisions += "]";
    etat.ResumeTiming();
    const auto r = i.post("/seance/" + seance + "/rangement", decisions);
    if (r.statut != 200 || r.corps != R"({"rangees":50,"sauvegarde_impossible":null})")
      etat.SkipWithError(("statut " + std::to_string(r.statut) + " : " + r.corps).c_str());
  }
  std::error_code ec;
  etat.counters["octets_copie"] =
      static_cast<double>(std::filesystem::file_size(std::filesystem::directory_iterator(i.sauvegardes)->path(), ec));
}

}  // namespace

BENCHMARK(BM_page_rangees)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_page_rangees_loin)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_page_rangees_cherche_partout)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_page_rangees_cherche_rare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_page_reserve_cherche)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_page_fiche)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ecrire_page_valeur)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ecrire_page_une_passe)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_get_histoire)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ranger_50_idees)->Unit(benchmark::kMillisecond)->Iterations(20);

BENCHMARK_MAIN();
