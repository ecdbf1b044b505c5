// The power screen of a large manga: 12 systems of 12 branches, 200 techniques and 50 rules
// each, 100 users with 20 rises, 50 chapters, and 500 rubriques and power sheets whose emblems
// carry 100 KB pictures. What every power route does: load the whole state (with its warnings)
// under the lock, then write the body.
#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>

#include "bench/base_temporaire.hpp"
#include "noyau/base/base.hpp"
#include "serveur/pouvoir/chargement.hpp"
#include "serveur/pouvoir/reponse.hpp"
#include "types/pouvoir/coherence.hpp"
#include "types/pouvoir/corps.hpp"

namespace {

constexpr int SYSTEMES = 12;
constexpr int BRANCHES = 12;
constexpr int TECHNIQUES = 200;
constexpr int REGLES = 50;
constexpr int UTILISATEURS = 100;
constexpr int MONTEES = 20;
constexpr int CHAPITRES = 50;
constexpr int ARBRE = 500;  // rubriques and power sheets together
constexpr std::size_t IMAGE = 100 * 1024;  // per emblem; the second data set has none

// Words of three syllables: a thousand of them, each with its own five-letter stem, so that texts
// share few stems, as an author's texts do.
const char* const SYLLABES[] = {"ka", "ri", "mo", "te", "sa", "vu", "lo", "an", "qi", "de"};

std::string phrase(int graine, int longueur) {
  std::string s;
  for (int i = 0; i < longueur; ++i) {
    if (i) s += ' ';
    std::uint64_t h = static_cast<std::uint64_t>(graine) * 0x9E3779B97F4A7C15ULL + static_cast<std::uint64_t>(i);
    h = (h ^ (h >> 30)) * 0xBF58476D1CE4E5B9ULL;
    h ^= h >> 31;
    const auto mot = static_cast<unsigned>(h % 1000u);
    s += SYLLABES[mot / 100];
    s += SYLLABES[mot / 10 % 10];
    s += SYLLABES[mot % 10];
  }
  return s;
}

struct Donnees : zarn::bench::BaseTemporaire {
  std::int64_t manga = 0;

  explicit Donnees(std::size_t image) {
    auto r = zarn::avec_base(base, [&](zarn::Connexion& c) { remplir(c, image); });
    if (!r) throw std::runtime_error(zarn::debug_erreur(r.error()));
  }

  void remplir(zarn::Connexion& c, std::size_t image) {
    using namespace zarn;
    TransactionEcriture t(c);
    c.exec("INSERT INTO manga (titre) VALUES ('Grand manga')");
    manga = c.getLastInsertRowid();
    const std::string m = std::to_string(manga);
    c.exec("INSERT INTO arc (manga_id, rang, titre) VALUES (" + m + ", 1, 'Arc')");
    const auto arc = c.getLastInsertRowid();
    std::vector<std::int64_t> chapitres, fiches, systemes;
    SQLite::Statement chapitre(c, "INSERT INTO chapitre (arc_id, rang, titre) VALUES (?1, ?2, ?3)");
    for (int i = 0; i < CHAPITRES; ++i) {
      chapitre.bind(1, arc);
      chapitre.bind(2, i + 1);
      chapitre.bind(3, "Chapitre " + std::to_string(i + 1));
      chapitre.exec();
      chapitre.reset();
      chapitres.push_back(c.getLastInsertRowid());
    }
    SQLite::Statement fiche(c, "INSERT INTO fiche (manga_id, genre, nom) VALUES (?1, 'personnage', ?2)");
    for (int i = 0; i < UTILISATEURS; ++i) {
      fiche.bind(1, manga);
      fiche.bind(2, "Personnage " + std::to_string(i));
      fiche.exec();
      fiche.reset();
      fiches.push_back(c.getLastInsertRowid());
    }
    SQLite::Statement systeme(c, "INSERT INTO pouvoir_systeme (manga_id, nom, donnees) VALUES (?1, ?2, ?3)");
    SQLite::Statement element(c, "INSERT INTO pouvoir_branche (systeme_id, donnees) VALUES (?1, ?2)");
    SQLite::Statement technique(c, "INSERT INTO pouvoir_technique (systeme_id, donnees) VALUES (?1, ?2)");
    SQLite::Statement regle(c, "INSERT INTO pouvoir_regle (systeme_id, donnees) VALUES (?1, ?2)");
    const auto inserer = [](SQLite::Statement& st, std::int64_t s, const std::string& donnees) {
      st.bind(1, s);
      st.bind(2, donnees);
      st.exec();
      st.reset();
    };
    for (int s = 0; s < SYSTEMES; ++s) {
      Systeme sys;
      sys.nom = "Système " + std::to_string(s);
      sys.durete = static_cast<Durete>(s % 3);
      sys.effet = phrase(s, 12);
      sys.cout = s % 2 ? phrase(s + 1, 6) : "";
      sys.paliers = {{"Éveil", ""}, {"Maîtrise", phrase(s, 4)}, {"Légende", ""}};
      sys.embleme.symbole = "sceau";
      systeme.bind(1, manga);
      systeme.bind(2, sys.nom);
      systeme.bind(3, ecrire_systeme_json(sys));
      systeme.exec();
      systeme.reset();
      const auto id = c.getLastInsertRowid();
      systemes.push_back(id);
      for (int b = 0; b < BRANCHES; ++b)
        inserer(element, id, donnees_element(Branche{0, 0, "Branche " + std::to_string(b), phrase(b, 20)}));
      for (int i = 0; i < TECHNIQUES; ++i) {
        Technique tech{0, 0, std::nullopt, "Technique " + phrase(i, 2), phrase(i, 25), i % 3 ? "" : phrase(i, 5),
                       i % 4 ? "" : phrase(i + 2, 5), static_cast<std::uint32_t>(i % 11),
                       chapitres[static_cast<std::size_t>(i % CHAPITRES)],
                       i % 5 ? std::nullopt : std::optional(chapitres[static_cast<std::size_t>((i * 3) % CHAPITRES)])};
        inserer(technique, id, donnees_element(tech));
      }
      for (int i = 0; i < REGLES; ++i)
        inserer(regle, id,
                donnees_element(Regle{0, 0, (i % 4 ? "" : "Jamais ") + phrase(i, 8), static_cast<SorteRegle>(i % 3)}));
    }
    SQLite::Statement utilisateur(c, "INSERT INTO pouvoir_utilisateur (systeme_id, fiche_id, donnees) VALUES (?1, ?2, ?3)");
    for (int i = 0; i < UTILISATEURS; ++i) {
      Utilisateur u;
      u.palier = 1;
      for (int m = 0; m < MONTEES; ++m)
        u.montees.push_back({chapitres[static_cast<std::size_t>(m)], static_cast<std::uint32_t>(1 + m % 10),
                             m % 2 ? "" : phrase(m, 6)});
      utilisateur.bind(1, systemes[static_cast<std::size_t>(i % SYSTEMES)]);
      utilisateur.bind(2, fiches[static_cast<std::size_t>(i)]);
      utilisateur.bind(3, donnees_element(u));
      utilisateur.exec();
      utilisateur.reset();
    }
    Embleme embleme{"plume", "#336699", CadreEmbleme::Bouclier, ContourEmbleme::Double, "data:image/png;base64,"};
    for (std::size_t i = 0; embleme.image.size() < image; ++i) embleme.image += "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"[i % 64];
    const std::string texte_embleme = ecrire_embleme_nettoye(embleme);
    SQLite::Statement rubrique(c, "INSERT INTO pouvoir_rubrique (systeme_id, nom, regle, rang, valeurs, embleme) "
                                  "VALUES (?1, ?2, ?3, ?4, '{\"_origine\":\"branche\"}', ?5)");
    SQLite::Statement pouvoir(c, "INSERT INTO pouvoir_fiche (systeme_id, nom, valeurs, rang, embleme) "
                                 "VALUES (?1, ?2, ?3, ?4, ?5)");
    SQLite::Statement porteur(c, "INSERT INTO pouvoir_porteur (pouvoir_id, fiche_id, rang) VALUES (?1, ?2, 0)");
    for (int i = 0; i < ARBRE; ++i) {
      const auto s = systemes[static_cast<std::size_t>(i % SYSTEMES)];
      if (i % 2 == 0) {
        rubrique.bind(1, s);
        rubrique.bind(2, "Rubrique " + std::to_string(i));
        rubrique.bind(3, phrase(i, 6));
        rubrique.bind(4, i);
        rubrique.bind(5, texte_embleme);
        rubrique.exec();
        rubrique.reset();
      } else {
        pouvoir.bind(1, s);
        pouvoir.bind(2, "Pouvoir " + std::to_string(i));
        pouvoir.bind(3, R"({"capacites":")" + phrase(i, 5) + R"(","effet":")" + phrase(i, 9) + R"("})");
        pouvoir.bind(4, i);
        pouvoir.bind(5, texte_embleme);
        pouvoir.exec();
        pouvoir.reset();
        porteur.bind(1, c.getLastInsertRowid());
        porteur.bind(2, fiches[static_cast<std::size_t>(i % UTILISATEURS)]);
        porteur.exec();
        porteur.reset();
      }
    }
    t.valider();
  }
};

Donnees& donnees(std::size_t image = IMAGE) {
  static Donnees avec(IMAGE);
  static Donnees sans(0);
  return image ? avec : sans;
}

// Arg: the size of each emblem's picture (0: emblems with a symbol only).
void BM_charger_et_ecrire_etat_pouvoir(benchmark::State& etat) {
  auto& d = donnees(static_cast<std::size_t>(etat.range(0)));
  std::size_t octets = 0;
  for (auto _ : etat) {
    auto r = zarn::ecrire_etat_pouvoir(zarn::avec_base(d.base, [&](zarn::Connexion& c) {
      return zarn::charger_etat_pouvoir(c, d.manga);
    }));
    if (r.statut != 200) etat.SkipWithError("statut inattendu");
    octets = r.corps.size();
    benchmark::DoNotOptimize(r);
  }
  etat.SetBytesProcessed(static_cast<int64_t>(etat.iterations() * octets));
  etat.counters["octets_corps"] = static_cast<double>(octets);
}
BENCHMARK(BM_charger_et_ecrire_etat_pouvoir)->Arg(IMAGE)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_charger_etat_pouvoir(benchmark::State& etat) {
  auto& d = donnees();
  for (auto _ : etat) {
    auto r = zarn::avec_base(d.base, [&](zarn::Connexion& c) { return zarn::charger_etat_pouvoir(c, d.manga); });
    if (!r) etat.SkipWithError("chargement en échec");
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_charger_etat_pouvoir)->Unit(benchmark::kMillisecond);

void BM_ecrire_corps_pouvoir(benchmark::State& etat) {
  auto& d = donnees();
  auto e = zarn::avec_base(d.base, [&](zarn::Connexion& c) { return zarn::charger_etat_pouvoir(c, d.manga); });
  if (!e) throw std::runtime_error("chargement en échec");
  for (auto _ : etat) benchmark::DoNotOptimize(zarn::ecrire_corps_pouvoir(*e));
}
BENCHMARK(BM_ecrire_corps_pouvoir)->Unit(benchmark::kMillisecond);

void BM_verifier_coherence_pouvoirs(benchmark::State& etat) {
  auto& d = donnees();
  auto e = zarn::avec_base(d.base, [&](zarn::Connexion& c) { return zarn::charger_etat_pouvoir(c, d.manga); });
  if (!e) throw std::runtime_error("chargement en échec");
  std::size_t alertes = 0;
  for (auto _ : etat) {
    auto a = zarn::verifier_coherence_pouvoirs(*e);
    alertes = a.size();
    benchmark::DoNotOptimize(a);
  }
  etat.counters["alertes"] = static_cast<double>(alertes);
}
BENCHMARK(BM_verifier_coherence_pouvoirs)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
