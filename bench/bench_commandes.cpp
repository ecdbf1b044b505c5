// The agent's name matching and catalogue commands: the fuzzy score over 2000 candidates (the
// idea lookup's bound), and single commands on the long story (2000 chapters, 500 sheets, 50000
// ideas), each resolving its target in words.
#include <stdexcept>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/base_temporaire.hpp"
#include "bench/histoire_longue.hpp"
#include "serveur/agent/actions.hpp"
#include "serveur/commandes/commande.hpp"
#include "serveur/commandes/ressemblance.hpp"

namespace {

using namespace zarn;

std::vector<std::string> noms_candidats(std::size_t n) {
  static const char* prenoms[] = {"Rin", "Kai", "Aya", "Maître", "Forgeron", "Gardienne", "Sage", "Capitaine"};
  static const char* lieux[] = {"d'armes", "des rues", "du port", "de la forge", "des cendres", "du nord"};
  std::vector<std::string> noms;
  for (std::size_t i = 0; i < n; ++i)
    noms.push_back(std::string(prenoms[i % 8]) + " " + lieux[(i / 8) % 6] + " n°" + std::to_string(i));
  return noms;
}

void ressemblance_2000(benchmark::State& s) {
  const auto noms = noms_candidats(2000);
  std::vector<commandes::Candidat> candidats;
  for (std::size_t i = 0; i < noms.size(); ++i) candidats.push_back({static_cast<std::int64_t>(i), noms[i]});
  for (auto _ : s) benchmark::DoNotOptimize(commandes::choisir_meilleur("le vieux maître de la forge", candidats));
}
BENCHMARK(ressemblance_2000)->Unit(benchmark::kMillisecond);

// One catalogue command, run again and again on the long story (it writes the same value back).
// A kept idea in the middle of the 2000 the lookup scores.
std::string idee_du_milieu(Connexion& c, std::int64_t manga_id) {
  SQLite::Statement st(c,
                       "SELECT texte FROM idee WHERE manga_id = ?1 AND statut NOT IN ('propose', 'ecarte') "
                       "ORDER BY id DESC LIMIT 1 OFFSET 1000");
  st.bind(1, manga_id);
  if (!st.executeStep()) throw std::runtime_error("pas d'idée");
  return st.getColumn(0).getString();
}

void commande_longue(benchmark::State& s, const char* nom, json::Json arguments) {
  bench::BaseTemporaire b;
  const CommandeAgent* commande = agent::commande_du_catalogue(nom);
  if (!commande) throw std::runtime_error(nom);
  arguments["outil"] = nom;
  auto r = avec_base(b.base, [&](Connexion& c) -> Resultat<void> {
    const auto histoire = TRY(banc::remplir_histoire_longue(c));
    if (arguments.value("cible", "") == "?") {
      // Named by its first words ("Idée N"), and given its own text back, so every run finds it.
      const std::string texte = idee_du_milieu(c, histoire.manga_id);
      arguments["cible"] = texte.substr(0, texte.find(' ', texte.find(' ') + 1));
      arguments["valeur"] = texte;
    }
    for (auto _ : s) {
      auto issue = TRY(commandes::executer_creation(c, histoire.manga_id, *commande, arguments, {}, std::nullopt));
      if (!std::holds_alternative<agent::IssueReussie>(issue))
        throw std::runtime_error(std::holds_alternative<agent::IssueRefus>(issue)
                                     ? std::get<agent::IssueRefus>(issue).texte
                                     : std::get<agent::IssueQuestion>(issue).question);
    }
    return {};
  });
  if (!r) throw std::runtime_error(debug_erreur(r.error()));
}
BENCHMARK_CAPTURE(commande_longue, renommer_chapitre, "renommer_chapitre",
                  json::Json{{"cible", "chapitre 1500"}, {"nom", "Le duel"}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(commande_longue, modifier_personnage, "modifier_personnage_desir",
                  json::Json{{"cible", "le personnage 251"}, {"valeur", "Revoir la mer"}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(commande_longue, modifier_idee, "modifier_idee_texte", json::Json{{"cible", "?"}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
