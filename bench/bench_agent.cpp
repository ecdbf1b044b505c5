// The agent conversation's hot spots: reading a model reply full of braces that never close
// (one pass, whatever their number), hostile replies built against the reader, setting the undo
// journal up on a connection, and one action run under the journal then undone.
#include <stdexcept>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/base_temporaire.hpp"
#include "serveur/agent/actions.hpp"
#include "serveur/agent/journal.hpp"
#include "serveur/agent/lecture_reponse.hpp"
#include "serveur/outils_agent/arguments.hpp"

namespace {

using namespace zarn;

std::string reponse_accolades(std::size_t taille) {
  std::string t = "Voici ";
  while (t.size() < taille) t += "{ \"a\" {\\\" ";
  return t + "\n{\"texte\":\"enfin\"}";
}

void lecture_accolades(benchmark::State& s) {
  const std::string t = reponse_accolades(static_cast<std::size_t>(s.range(0)));
  for (auto _ : s) benchmark::DoNotOptimize(agent::lire_reponse_manager(t));
  s.SetBytesProcessed(static_cast<std::int64_t>(s.iterations() * t.size()));
}
BENCHMARK(lecture_accolades)->Arg(64 << 10)->Arg(256 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

// Replies built against the reader: each "{" opens an object that closes far away, or never, or
// breaks just before it closes. Up to the 1 MiB read; the larger one is refused unread.
std::string repete(std::string_view motif, std::size_t n) {
  std::string t;
  t.reserve(motif.size() * n);
  for (std::size_t i = 0; i < n; ++i) t += motif;
  return t;
}

std::string reponse_hostile(std::int64_t forme) {
  switch (forme) {
    case 0: return repete(R"({"a":)", 100'000);  // 600 KB, nested, never closed
    case 1: return repete(R"({"a":)", 100'000) + R"({"texte":"au fond"})" + repete(" x}", 100'000);
    case 2: return repete(R"({"a":)", 100'000) + "1" + repete("}", 100'000);  // closed, too deep
    case 3: return "Voici {" + repete(R"("k":"}",)", 120'000) + " fin";       // braces inside strings
    case 4: return repete(R"({"a":[{"b":)", 90'000);                          // just under 1 MiB
    default: return repete(R"({"a":)", 2'000'000);                            // 9.5 MiB
  }
}

void lecture_hostile(benchmark::State& s) {
  const std::string t = reponse_hostile(s.range(0));
  for (auto _ : s) benchmark::DoNotOptimize(agent::lire_reponse_manager(t));
  s.SetLabel(std::to_string(t.size() / 1024) + " KiB");
}
BENCHMARK(lecture_hostile)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

void preparation_journal(benchmark::State& s) {
  bench::BaseTemporaire b;
  for (auto _ : s) {
    s.PauseTiming();
    auto base = ouvrir_base(b.dossier);
    if (!base) throw std::runtime_error(debug_erreur(base.error()));
    s.ResumeTiming();
    auto r = avec_base(*base, [](Connexion& c) { return agent::preparer_journal(c); });
    if (!r) throw std::runtime_error(debug_erreur(r.error()));
  }
}
BENCHMARK(preparation_journal)->Unit(benchmark::kMillisecond);

// A tool that writes one sheet, as the simplest real tool does.
class OutilFiche final : public agent::OutilsAgent {
 public:
  Resultat<agent::IssueAction> executer_creation(Connexion& c, std::int64_t manga_id, const CommandeAgent&,
                                                 const json::Json& action, const agent::EndroitAction& e,
                                                 const std::optional<std::string>&) const override {
    return executer_outil(c, manga_id, action, e);
  }
  Resultat<agent::IssueAction> executer_outil(Connexion& c, std::int64_t manga_id, const json::Json& action,
                                              const agent::EndroitAction&) const override {
    auto& st = c.preparer("INSERT INTO fiche (manga_id, genre, nom) VALUES (?1, 'personnage', ?2)");
    st.bind(1, manga_id);
    st.bind(2, agent::argument_texte(action, {"nom"}).value_or("Rin"));
    st.exec();
    return agent::IssueAction(agent::IssueReussie{{"Rin", {}, {}, {}, agent::EtatAction::fait, {}}});
  }
  Resultat<agent::IssueCible> resoudre_cible(Connexion&, std::int64_t, const CommandeAgent*, const json::Json&,
                                             const agent::EndroitAction&) const override {
    return agent::IssueCible(agent::IssueRefus{"non"});
  }
};

void action_puis_annulation(benchmark::State& s) {
  bench::BaseTemporaire b;
  const OutilFiche outils;
  agent::ContexteActions contexte;
  contexte.outils = &outils;
  const std::vector<json::Json> actions = {json::Json{{"outil", "creer_fiche"}, {"nom", "Rin"}}};
  auto r = avec_base(b.base, [&](Connexion& c) -> Resultat<void> {
    c.exec("INSERT INTO manga (titre) VALUES ('Banc')");
    TRY(agent::preparer_journal(c));
    for (auto _ : s) {
      auto lot = TRY(agent::executer_actions(c, 1, actions, {}, 0, contexte));
      TRY(agent::annuler_actions(c, lot.ids));
    }
    return {};
  });
  if (!r) throw std::runtime_error(debug_erreur(r.error()));
}
BENCHMARK(action_puis_annulation)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
