// The world answer of a large manga: GET /univers end to end through its handler (the seven
// reads, the story text, the checker, the one-pass document), and the checker alone.
// The world: 300 sheets with secrets and dated answers, 2,000 links with `dans` chains and
// loops, 500 events, 30 eras, a map at its limits, and a story text of about 2 MB.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "bench/base_temporaire.hpp"
#include "bench/carte_maximale.hpp"
#include "serveur/carte_monde/stockage.hpp"
#include "serveur/fonctionnalites.hpp"
#include "serveur/univers/chargement.hpp"
#include "serveur/univers/incoherences.hpp"

namespace {

using namespace zarn;

// Names and story words come from two syllable sets, as proper names differ from common words.
constexpr std::string_view NOMS[] = {"ka", "el", "an",  "mo", "ri",  "sa", "lun", "dor", "vel", "tha",
                                     "or", "is", "ben", "qu", "zar", "em", "ul",  "no",  "pi",  "ta"};
constexpr std::string_view MOTS[] = {"de",   "la",   "le",  "et",   "con", "tre", "par", "ti",  "men", "sou",
                                     "ver",  "pren", "dre", "ai",   "eau", "che", "min", "plu", "ie",  "fon",
                                     "bla",  "cri",  "sol", "mar",  "ge",  "ou",  "vi",  "lle", "gar", "don",
                                     "tour", "ne",   "pas", "sage", "mon", "ta",  "gne", "rou", "te",  "fleu"};

// The database both benchmarks read, filled once by the constructor. The constructor writes rows
// with SQL of its own and relies on the tables being empty at the start, because links and events
// name their sheets by number.
struct Monde {
  bench::BaseTemporaire t;
  std::int64_t manga = 0;
  std::size_t octets_histoire = 0;

  Monde() {
    // Every draw below comes from this one generator in program order, so adding, removing or
    // moving a draw changes all the data that follows it.
    std::mt19937 alea(42);
    // Joins a random number of syllables, both bounds included: with 1 and 4, the draw modulo 4
    // gives 0 to 3, hence one to four syllables.
    auto assembler = [&](const auto& syllabes, int min, int max) {
      std::string m;
      const int n = min + static_cast<int>(alea() % static_cast<unsigned>(max - min + 1));
      for (int i = 0; i < n; ++i) m += syllabes[alea() % std::size(syllabes)];
      return m;
    };
    // A vocabulary of 20,000 words, drawn with a frequency falling with their rank.
    std::vector<std::string> vocabulaire;
    for (int i = 0; i < 20000; ++i) vocabulaire.push_back(assembler(MOTS, 1, 4));
    // A uniform draw of the logarithm makes low ranks frequent: rank 1 covers ln 2 out of ln
    // 20000, about 7 % of the words, and rank 10 about 1 %. The exponential is at least 1, so
    // taking 1 away gives a valid index from 0.
    std::uniform_real_distribution<double> rang(0, std::log(20000.0));
    auto mot = [&]() -> const std::string& { return vocabulaire[static_cast<std::size_t>(std::exp(rang(alea))) - 1]; };
    auto phrase = [&](int mots) {
      std::string p;
      for (int i = 0; i < mots; ++i) p += (i ? " " : "") + mot();
      return p;
    };
    // Kept outside the transaction's steps because the names serve twice: as sheet titles, then
    // scattered through the chapters so that the text mentions the sheets.
    std::vector<std::string> noms;
    for (int i = 0; i < 300; ++i) noms.push_back(assembler(NOMS, 2, 3) + " " + assembler(NOMS, 2, 4));
    auto r = avec_base(t.base, [&](Connexion& c) -> Resultat<void> {
      TransactionEcriture tr(c);
      c.exec("INSERT INTO manga (titre) VALUES ('Le grand monde')");
      manga = c.getLastInsertRowid();
      const auto m = std::to_string(manga);
      constexpr const char* GENRES[] = {"lieu", "faction", "personnage", "objet", "region", "religion"};
      SQLite::Statement fiche(
          c, "INSERT INTO lore_fiche (manga_id, genre, nom, resume, reponses, secret) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
      // These must be the first rows of lore_fiche: the links and events below use 1 to 300
      // directly as sheet ids.
      for (int i = 1; i <= 300; ++i) {
        fiche.bind(1, manga);
        fiche.bind(2, GENRES[i % 6]);
        fiche.bind(3, noms[static_cast<std::size_t>(i - 1)]);
        fiche.bind(4, phrase(30));
        // Dates follow the sheet number. Sheet 10 gets a founding in "an 30", a birth "vers 10"
        // and a death in "910".
        fiche.bind(5, R"({"fondation":"an )" + std::to_string(i * 3) + R"(","naissance":"vers )" + std::to_string(i) +
                          R"(","mort":")" + std::to_string(900 + i) + R"("})");
        fiche.bind(6, phrase(12));
        fiche.exec();
        fiche.reset();
      }
      SQLite::Statement lien(
          c, "INSERT OR IGNORE INTO lore_lien (de, vers, nature, debut, fin) VALUES (?1, ?2, ?3, ?4, ?5)");
      // Start years fall in 0 to 499 and end years in 500 to 999, so a link with both never ends
      // before it starts. The empty binds matter: a reset keeps the bound values, and without them
      // a row would inherit the year of the row before.
      auto lier = [&](int de, int vers, const char* nature) {
        if (de == vers) return;
        lien.bind(1, de);
        lien.bind(2, vers);
        lien.bind(3, nature);
        if (alea() % 2)
          lien.bind(4, static_cast<std::int64_t>(alea() % 500));
        else
          lien.bind(4);
        if (alea() % 2)
          lien.bind(5, static_cast<std::int64_t>(500 + alea() % 500));
        else
          lien.bind(5);
        lien.exec();
        lien.reset();
      };
      // Chains of 20 sheets each inside the next, every third one closed into a loop.
      for (int debut = 1; debut + 19 <= 300; debut += 20) {
        // Fifteen chains of 19 links make 285 rows. The closing link below is added for chains 0,
        // 3, 6, 9 and 12, which gives the checker five loops.
        for (int k = 0; k < 19; ++k) lier(debut + k, debut + k + 1, "dans");
        if ((debut / 20) % 3 == 0) lier(debut + 19, debut, "dans");
      }
      constexpr const char* NATURES[] = {"allie", "ennemi",  "guerre",   "controle",
                                         "dans",  "possede", "commerce", "autre"};
      // This value only has to be under 2000 to enter the loop; the real count replaces it after
      // each attempt. Counting rows rather than attempts is needed because a self link is skipped
      // and an insert can be ignored.
      int liens = 285;
      while (liens < 2000) {
        lier(1 + static_cast<int>(alea() % 300), 1 + static_cast<int>(alea() % 300), NATURES[alea() % 8]);
        liens = static_cast<int>(c.execAndGet("SELECT count(*) FROM lore_lien").getInt());
      }
      // Eras start every 40 years and last 45, so neighbours overlap by five: era 0 covers 0 to 45
      // and era 1 covers 40 to 85.
      for (int i = 0; i < 30; ++i)
        c.exec("INSERT INTO lore_ere (manga_id, nom, debut, fin, resume) VALUES (" + m + ", 'Ère " + std::to_string(i) +
               "', " + std::to_string(i * 40) + ", " + std::to_string(i * 40 + 45) + ", 'Une ère')");
      SQLite::Statement ev(c,
                           "INSERT INTO lore_evenement (manga_id, annee, titre, fiche_id, fin, recit, verite) VALUES "
                           "(?1, ?2, ?3, ?4, ?5, ?6, ?7)");
      for (int i = 0; i < 500; ++i) {
        ev.bind(1, manga);
        // Years run from -100 to 1299, so some events fall before the first era and some after the
        // last one, which ends in 1205.
        ev.bind(2, static_cast<std::int64_t>(alea() % 1400) - 100);
        ev.bind(3, phrase(3));
        ev.bind(4, static_cast<std::int64_t>(1 + alea() % 300));
        if (alea() % 4 == 0)
          ev.bind(5, static_cast<std::int64_t>(alea() % 1400));
        else
          ev.bind(5);
        ev.bind(6, phrase(20));
        ev.bind(7, phrase(20));
        ev.exec();
        ev.reset();
      }
      // The story: 500 chapters of about 4 KB.
      c.exec("INSERT INTO arc (manga_id, rang, titre) VALUES (" + m + ", 1, 'Arc')");
      const auto arc = c.getLastInsertRowid();
      SQLite::Statement ch(c, "INSERT INTO chapitre (arc_id, rang, titre, resume) VALUES (?1, ?2, ?3, ?4)");
      for (int i = 0; i < 500; ++i) {
        ch.bind(1, arc);
        ch.bind(2, i + 1);
        ch.bind(3, phrase(4));
        // Names in the story, one in ten with a letter swapped.
        auto resume = phrase(600);
        // Six mentions in each of 500 chapters make 3,000 in all, about 300 of them altered.
        for (int k = 0; k < 6; ++k) {
          auto nom = noms[alea() % noms.size()];
          // Works on a copy, so the list of names stays intact: "kael" becomes "keal". Indexes 1
          // and 2 exist because a name opens with at least two syllables of two letters or more.
          if (alea() % 10 == 0) std::swap(nom[1], nom[2]);
          resume += " " + nom;
        }
        octets_histoire += resume.size();
        ch.bind(4, resume);
        ch.exec();
        ch.reset();
      }
      TRY(carte_monde::ecrire_carte_monde(c, manga, bench::carte_maximale()));
      tr.valider();
      return {};
    });
    // A constructor has no result to return, so a failed filling throws instead of letting a
    // partial world be measured.
    if (!r) throw std::runtime_error(debug_erreur(r.error()));
  }
};

// Built on the first call and shared afterwards. Both benchmarks call it before their loop, which
// keeps the filling out of their times.
Monde& monde() {
  static Monde m;
  return m;
}

// Finds the route once, then calls its handler directly on a hand-made request, so neither the
// network nor the route lookup is timed. The path parameters must be copied into the request
// because no server does it here.
void BM_get_univers(benchmark::State& etat) {
  auto& m = monde();
  EtatServeur e;
  e.base = m.t.base;
  const auto routeur = routeur_api(e);
  const std::string chemin = "/api/mangas/" + std::to_string(m.manga) + "/univers";
  auto trouve = routeur.trouver(http::Methode::Get, chemin);
  http::Requete q;
  q.chemin = chemin;
  q.parametres = trouve.parametres;
  std::size_t octets = 0;
  for (auto _ : etat) {
    auto r = (*trouve.gestionnaire)(q);
    if (r.statut != 200) etat.SkipWithError("GET univers en échec");
    octets = r.corps.size();
    benchmark::DoNotOptimize(r);
  }
  etat.counters["octets"] = static_cast<double>(octets);
  etat.counters["histoire"] = static_cast<double>(m.octets_histoire);
}

// Loads the links, eras, events and story text once, before the loop, so that only the checker is
// timed, on the same input at each pass. The two counters tell how many hints it found and how
// many links it went through.
void BM_incoherences_seules(benchmark::State& etat) {
  auto& m = monde();
  univers::Univers u;
  std::string histoire;
  auto r = avec_base(m.t.base, [&](Connexion& c) -> Resultat<void> {
    u = TRY(univers::charger_liens_eres_evenements(c, m.manga));
    histoire = TRY(univers::corpus_mots_cles(c, m.manga));
    return {};
  });
  if (!r) etat.SkipWithError("chargement en échec");
  std::size_t indices = 0;
  for (auto _ : etat) {
    auto i = univers::incoherences_univers(u, histoire);
    indices = i.size();
    benchmark::DoNotOptimize(i);
  }
  etat.counters["indices"] = static_cast<double>(indices);
  etat.counters["liens"] = static_cast<double>(u.liens.size());
}

BENCHMARK(BM_get_univers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_incoherences_seules)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
