// The sync engine's push of a long story to an in-memory store, 10,000 and 100,000 rows, in its two
// forms. First every row changed here at once (a device in step with its store, then N live rows
// marked changed): the collection journals them, then the push seals and sends the journal. Then
// the store's mark goes (a store never used from this device, left and come back to, or wiped
// online: tout_renvoyer) and the push gives it the whole state, every row and deletion under the
// clock it has, read page by page from the registrations. Prints, per size and step, the time and
// the peak resident memory (VmHWM, reset before each step through /proc/self/clear_refs), and the
// time per row, whose steadiness from one size to the next shows linear growth. Goals: 100,000
// rows under 3 s each way, the whole state in a memory that does not grow with the rows.
// Usage: bench_synchro [rows...]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/base_temporaire.hpp"
#include "bench/histoire_longue.hpp"
#include "bench/pic_memoire.hpp"
#include "bench/programme_banc.hpp"
#include "kit_test/transport_memoire.hpp"
#include "noyau/synchro/envoi.hpp"
#include "noyau/synchro/etat.hpp"
#include "noyau/synchro/releve.hpp"

namespace {

using namespace zarn;

using bench::memoire_ko;
using bench::processeur;
using bench::remettre_pic;
using bench::secondes_depuis;
using bench::verifie;

struct Etape {
  double t = 0, cpu = 0;
  long pic = 0;
};

// Runs `travail` on the base, timed, its peak memory measured.
template <class F>
auto chronometrer(BasePartagee& base, Etape& e, const char* quoi, F&& travail) {
  remettre_pic();
  const auto debut = std::chrono::steady_clock::now();
  const double cpu = processeur();
  auto r = verifie(avec_base(base, travail), quoi);
  e.t = secondes_depuis(debut);
  e.cpu = processeur() - cpu;
  e.pic = memoire_ko("VmHWM:");
  return r;
}

struct Mesure {
  Etape releve, envoi, complet;
  long avant = 0;
  std::size_t envoyes = 0, paquets = 0;
  std::int64_t lignes = 0;
  std::size_t envoyes_complet = 0, paquets_complet = 0;
  std::uint64_t octets = 0, octets_complet = 0;
};

void echouer(const char* quoi, std::size_t obtenu, std::int64_t attendu) {
  std::fprintf(stderr, "%s : %zu au lieu de %lld\n", quoi, obtenu, static_cast<long long>(attendu));
  std::exit(1);
}

Mesure mesurer(int lignes) {
  bench::BaseTemporaire base;
  const synchro::CleCompte cle = verifie(synchro::nouvelle_cle_compte(), "clé");
  test::TransportMemoire store;
  store.garder = false;
  Mesure m{};
  auto prete = avec_base(base.base, [&](Connexion& c) -> Resultat<void> {
    TRY(banc::remplir_histoire_longue(c, banc::parametres_pour_lignes(lignes)));
    // A device in step with its store, then `lignes` live rows changed here.
    TRY(synchro::envoyer_changements(c, cle, store));
    executer_avec(c,
                  "UPDATE synchro_ligne SET sale = 1 WHERE rowid IN "
                  "(SELECT rowid FROM synchro_ligne WHERE rowid_local IS NOT NULL ORDER BY rowid LIMIT ?1)",
                  lignes);
    m.lignes = c.execAndGet("SELECT count(*) FROM synchro_ligne").getInt64();
    c.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    return {};
  });
  if (!prete) {
    std::fprintf(stderr, "préparation : %s\n", debug_erreur(prete.error()).c_str());
    std::exit(1);
  }
  store = test::TransportMemoire();
  store.garder = false;
  m.avant = memoire_ko("VmRSS:");

  const std::size_t releves =
      chronometrer(base.base, m.releve, "relevé", [](Connexion& c) { return synchro::relever_changements(c); });
  if (releves != static_cast<std::size_t>(lignes)) echouer("lignes relevées", releves, lignes);
  m.envoyes = chronometrer(base.base, m.envoi, "envoi",
                           [&](Connexion& c) { return synchro::envoyer_changements(c, cle, store); });
  m.paquets = store.envois_tentes;
  m.octets = store.octets_recus;

  if (auto r = avec_base(base.base, [](Connexion& c) { return synchro::tout_renvoyer(c, synchro::Voie::Nuage); }); !r) {
    std::fprintf(stderr, "tout renvoyer : %s\n", debug_erreur(r.error()).c_str());
    std::exit(1);
  }
  store = test::TransportMemoire();
  store.garder = false;
  m.envoyes_complet = chronometrer(base.base, m.complet, "état complet",
                                   [&](Connexion& c) { return synchro::envoyer_changements(c, cle, store); });
  if (static_cast<std::int64_t>(m.envoyes_complet) != m.lignes) echouer("état complet", m.envoyes_complet, m.lignes);
  m.paquets_complet = store.envois_tentes;
  m.octets_complet = store.octets_recus;
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  for (int lignes : zarn::bench::tailles_demandees(argc, argv)) {
    const Mesure m = mesurer(lignes);
    const double total = m.releve.t + m.envoi.t;
    std::printf(
        "%7d lignes changées : relevé %.2f s (processeur %.2f s, pointe %.0f Mo), scellement et envoi %.2f s "
        "(processeur %.2f s, pointe %.0f Mo), total %.2f s, %.1f µs par ligne ; %zu entrées en %zu paquets, "
        "%.1f Mo scellés ; %.0f Mo avant\n",
        lignes, m.releve.t, m.releve.cpu, m.releve.pic / 1024.0, m.envoi.t, m.envoi.cpu, m.envoi.pic / 1024.0, total,
        total * 1e6 / lignes, m.envoyes, m.paquets, m.octets / 1048576.0, m.avant / 1024.0);
    std::printf(
        "%7lld lignes à un magasin sans marque : état complet scellé et envoyé en %.2f s (processeur %.2f s), "
        "%.1f µs par ligne, pointe %.0f Mo ; %zu changements en %zu paquets, %.1f Mo scellés\n",
        static_cast<long long>(m.lignes), m.complet.t, m.complet.cpu, m.complet.t * 1e6 / static_cast<double>(m.lignes),
        m.complet.pic / 1024.0, m.envoyes_complet, m.paquets_complet, m.octets_complet / 1048576.0);
    std::fflush(stdout);
  }
  return 0;
}
