// A cold device receiving the whole of a long story: 10,000 and 100,000 changes pushed by another
// device to an in-memory store, then received and applied on the cycle's own connection. Each
// size runs twice: the receive alone (wall and processor time, time per change: linear growth
// when it stays steady), then the same receive while the studio's shared connection keeps
// answering GET /api/mangas/{id}/monde for a project of its own (the route's median, p99 and
// slowest time), and the receive's peak memory above what the process held before it. Goals:
// 100,000 changes under 5 s and under 1 kB of peak memory per change; the route's p99 under 50 ms.
// With --fois=N the receive alone runs N times, each by a fresh studio, and the slowest run, the
// median and the highest peak close the series (a goal must hold in every run, not on average).
// The in-memory store hands every packet back in one fetch, its bytes copied; with --pages it
// hands them back in pages of the size a receive asks for, as the cloud store does. With
// --modifiees the sender changes every row once after a first push, and the receiving studio holds
// the rows as that first push left them: each change received is an edit of a row held there,
// which names the version it was made from. Each size prints the sealed bytes the store holds.
// Usage: bench_reception [--fois=N] [--pages] [--modifiees] [changes...]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <vector>

#include <malloc.h>

#include "bench/appel_route.hpp"
#include "bench/base_temporaire.hpp"
#include "bench/histoire_longue.hpp"
#include "bench/pic_memoire.hpp"
#include "bench/programme_banc.hpp"
#include "kit_test/transport_memoire.hpp"
#include "noyau/synchro/cles_etat.hpp"
#include "noyau/synchro/cycle.hpp"
#include "noyau/synchro/envoi.hpp"
#include "noyau/synchro/releve.hpp"
#include "serveur/fonctionnalites.hpp"

namespace {

using namespace zarn;
using bench::processeur;
using bench::secondes_depuis;
using bench::verifie;

// The in-memory store, fetched from page by page: at least `octets` of packets per fetch.
class StorePagine final : public synchro::TransportPaquets {
 public:
  explicit StorePagine(test::TransportMemoire& store) : store_(store) {}
  synchro::Voie voie() const override { return store_.voie(); }
  Resultat<std::uint64_t> envoyer_paquet(synchro::PaquetSortant paquet) override {
    return store_.envoyer_paquet(std::move(paquet));
  }
  Resultat<synchro::LotPaquets> recevoir_lot(std::uint64_t apres, std::size_t octets) override {
    synchro::LotPaquets lot;
    std::size_t tenus = 0;
    for (const auto& p : store_.paquets) {
      if (p.numero <= apres) continue;
      if (tenus >= octets) {
        lot.suite = true;
        break;
      }
      tenus += p.donnees.size();
      lot.paquets.push_back(p);
    }
    return lot;
  }

 private:
  test::TransportMemoire& store_;
};

struct Mesure {
  std::uint64_t recus = 0, appliques = 0;
  double t_reception = 0, cpu = 0;
  long pic_ko = 0;  // the receive's peak above the resident memory before it
  std::size_t appels = 0;
  double p50 = 0, p99 = 0, max = 0;  // ms
};

// One receive of everything in the store by a fresh studio; with `monde`, the studio's connection
// answers the story map in a loop meanwhile (which also takes processor time from the receive).
// `avant`: a store received from first, untimed (the rows as they were before the changes).
Mesure recevoir(const synchro::CleCompte& cle, synchro::TransportPaquets& store, bool monde,
                synchro::TransportPaquets* avant) {
  // The receiving studio, with a project of its own behind the real router.
  bench::BaseTemporaire recepteur;
  const auto propre = verifie(
      avec_base(recepteur.base,
                [](Connexion& c) { return banc::remplir_histoire_longue(c, banc::parametres_pour_lignes(3000)); }),
      "projet local");
  EtatServeur etat;
  etat.base = recepteur.base;
  const http::Routeur routeur = routeur_api(etat);
  const std::string chemin = "/api/mangas/" + std::to_string(propre.manga_id) + "/monde";
  // Drops the story's own rows from the count: only the received ones matter.
  verifie(avec_base(recepteur.base, [](Connexion& c) { return synchro::relever_changements(c); }), "relevé local");
  auto cycle = verifie(synchro::ouvrir_connexion_cycle(recepteur.dossier / FICHIER_BASE), "connexion du cycle");
  if (avant) {
    verifie(synchro::recevoir_changements(*cycle, cle, *avant), "réception préalable");
    // The measured store numbers its packets from 1 again.
    if (auto r = synchro::ecrire_curseur(*cycle, store.voie(), 0); !r) {
      std::fprintf(stderr, "position : %s\n", debug_erreur(r.error()).c_str());
      std::exit(1);
    }
  }

  Mesure m;
  // What an earlier run freed goes back to the system first: the peak is this receive's own.
  ::malloc_trim(0);
  bench::remettre_pic();
  const long avant_ko = bench::memoire_ko("VmRSS:");
  std::atomic<bool> fini = false;
  const double cpu = processeur();
  const auto debut = std::chrono::steady_clock::now();
  // As a cycle receives for a store it never pushed to: what the store holds is noted for the push.
  synchro::ChangementsTenus tenus;
  auto reception = std::async(std::launch::async, [&] {
    auto r = synchro::recevoir_changements(*cycle, cle, store, synchro::LOT_CHANGEMENTS, &tenus);
    fini = true;
    return r;
  });
  std::vector<double> durees;
  while (monde && !fini) {
    const auto t = std::chrono::steady_clock::now();
    const auto reponse = bench::appeler_route(routeur, http::Methode::Get, chemin);
    if (reponse.statut != 200) {
      std::fprintf(stderr, "monde : statut %d\n", static_cast<int>(reponse.statut));
      std::exit(1);
    }
    durees.push_back(secondes_depuis(t) * 1000);
  }
  const auto bilan = verifie(reception.get(), "réception");
  m.t_reception = secondes_depuis(debut);
  m.pic_ko = bench::memoire_ko("VmHWM:") - avant_ko;
  m.cpu = processeur() - cpu;
  m.recus = bilan.recus;
  m.appliques = bilan.appliques;
  std::ranges::sort(durees);
  m.appels = durees.size();
  if (!durees.empty()) {
    m.p50 = durees[durees.size() / 2];
    m.p99 = durees[std::min(durees.size() - 1, durees.size() * 99 / 100)];
    m.max = durees.back();
  }
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  int fois = 1;
  bool pages = false;
  bool modifiees = false;
  std::vector<char*> arguments{argv[0]};
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--fois=", 7) == 0)
      fois = std::max(1, std::atoi(argv[i] + 7));
    else if (std::strcmp(argv[i], "--pages") == 0)
      pages = true;
    else if (std::strcmp(argv[i], "--modifiees") == 0)
      modifiees = true;
    else
      arguments.push_back(argv[i]);
  for (int n : zarn::bench::tailles_demandees(static_cast<int>(arguments.size()), arguments.data())) {
    const synchro::CleCompte cle = verifie(synchro::nouvelle_cle_compte(), "clé");
    test::TransportMemoire tout;
    StorePagine par_pages(tout);
    synchro::TransportPaquets& store = pages ? static_cast<synchro::TransportPaquets&>(par_pages) : tout;
    // The rows before their change, for --modifiees.
    test::TransportMemoire premier;
    {
      bench::BaseTemporaire emetteur;
      verifie(avec_base(emetteur.base,
                        [&](Connexion& c) -> Resultat<std::size_t> {
                          TRY(banc::remplir_histoire_longue(c, banc::parametres_pour_lignes(n)));
                          if (!modifiees) return synchro::envoyer_changements(c, cle, store);
                          TRY(synchro::envoyer_changements(c, cle, premier));
                          // Every live row changed here once: the next push gives the store only these.
                          executer_avec(c, "UPDATE synchro_ligne SET sale = 1 WHERE rowid_local IS NOT NULL");
                          return synchro::envoyer_changements(c, cle, store);
                        }),
              "envoi");
    }
    std::uint64_t octets = 0;
    for (const auto& p : tout.paquets) octets += p.donnees.size();
    std::printf("%7d : %zu paquets, %.1f Mo scellés\n", n, tout.paquets.size(), octets / 1048576.0);
    std::vector<double> temps;
    long pic_max = 0;
    std::uint64_t recus = 0;
    for (int k = 0; k < fois; ++k) {
      const Mesure seule = recevoir(cle, store, false, modifiees ? &premier : nullptr);
      const double par_changement = 1.0 / static_cast<double>(std::max<std::uint64_t>(seule.recus, 1));
      std::printf(
          "%7d : %llu changements reçus, %llu appliqués en %.2f s (processeur %.2f s), %.1f µs par changement, "
          "pic %.1f Mo (%.2f ko par changement)\n",
          n, static_cast<unsigned long long>(seule.recus), static_cast<unsigned long long>(seule.appliques),
          seule.t_reception, seule.cpu, seule.t_reception * 1e6 * par_changement, seule.pic_ko / 1024.0,
          seule.pic_ko * par_changement);
      std::fflush(stdout);
      temps.push_back(seule.t_reception);
      pic_max = std::max(pic_max, seule.pic_ko);
      recus = seule.recus;
    }
    if (fois > 1) {
      std::ranges::sort(temps);
      std::printf(
          "%7d : %d réceptions de %llu changements : médiane %.2f s, la plus lente %.2f s, pic le plus haut %.1f Mo "
          "(%.2f ko par changement)\n",
          n, fois, static_cast<unsigned long long>(recus), temps[temps.size() / 2], temps.back(), pic_max / 1024.0,
          pic_max / static_cast<double>(std::max<std::uint64_t>(recus, 1)));
      std::fflush(stdout);
    }
    const Mesure m = recevoir(cle, store, true, modifiees ? &premier : nullptr);
    std::printf(
        "%7d : la même réception avec GET monde en boucle : %.2f s ; %zu appels, médiane %.1f ms, p99 %.1f ms, max "
        "%.1f ms\n",
        n, m.t_reception, m.appels, m.p50, m.p99, m.max);
    std::fflush(stdout);
  }
  return 0;
}
