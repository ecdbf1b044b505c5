// Pushing the whole state of a long story to a store that has no mark (a store never used from this
// device, left and come back to, or wiped online: tout_renvoyer), to an in-memory store: about
// 10,000 and 100,000 rows. The device is first in step with the store, so its journal holds only
// the last entries it keeps; then the store's mark goes and the push gives it every row and every
// deletion under the clock it has, read page by page from the registrations. Prints, per size, the
// time and the peak resident memory of the push (VmHWM, reset before it through
// /proc/self/clear_refs) above what the process held before, and the time per row, whose
// steadiness from one size to the next shows linear growth. Goal: 100,000 rows under 3 s, in a
// memory that does not grow with the rows.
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

namespace {

using namespace zarn;

using bench::memoire_ko;
using bench::processeur;
using bench::remettre_pic;
using bench::secondes_depuis;
using bench::verifie;

struct Mesure {
  double t_envoi, cpu_envoi;
  long pic_envoi, avant;
  std::int64_t lignes;
  std::size_t envoyes, paquets;
  std::uint64_t octets;
};

Mesure mesurer(int lignes) {
  bench::BaseTemporaire base;
  const synchro::CleCompte cle = verifie(synchro::nouvelle_cle_compte(), "clé");
  test::TransportMemoire store;
  store.garder = false;
  Mesure m{};
  auto prete = avec_base(base.base, [&](Connexion& c) -> Resultat<void> {
    TRY(banc::remplir_histoire_longue(c, banc::parametres_pour_lignes(lignes)));
    // A device in step with its store (the journal pruned to what it keeps), whose store is then
    // owed the whole state.
    TRY(synchro::envoyer_changements(c, cle, store));
    TRY(synchro::tout_renvoyer(c, synchro::Voie::Nuage));
    m.lignes = c.execAndGet("SELECT count(*) FROM synchro_ligne").getInt64();
    c.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    return {};
  });
  if (!prete) {
    std::fprintf(stderr, "préparation : %s\n", debug_erreur(prete.error()).c_str());
    std::exit(1);
  }
  store = test::TransportMemoire();
  store.garder = false;

  m.avant = memoire_ko("VmRSS:");
  remettre_pic();
  const auto debut = std::chrono::steady_clock::now();
  const double cpu = processeur();
  m.envoyes =
      verifie(avec_base(base.base, [&](Connexion& c) { return synchro::envoyer_changements(c, cle, store); }), "envoi");
  m.t_envoi = secondes_depuis(debut);
  m.cpu_envoi = processeur() - cpu;
  m.pic_envoi = memoire_ko("VmHWM:");
  m.paquets = store.envois_tentes;
  m.octets = store.octets_recus;
  if (static_cast<std::int64_t>(m.envoyes) != m.lignes) {
    std::fprintf(stderr, "%zu changements envoyés pour %lld lignes\n", m.envoyes, static_cast<long long>(m.lignes));
    std::exit(1);
  }
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  for (int lignes : zarn::bench::tailles_demandees(argc, argv)) {
    const Mesure m = mesurer(lignes);
    std::printf(
        "%7lld lignes : état complet scellé et envoyé en %.2f s (processeur %.2f s), %.1f µs par ligne, "
        "pointe %.0f Mo (%.0f Mo au-dessus d'avant) ; %zu changements en %zu paquets, %.1f Mo scellés\n",
        static_cast<long long>(m.lignes), m.t_envoi, m.cpu_envoi, m.t_envoi * 1e6 / static_cast<double>(m.lignes),
        m.pic_envoi / 1024.0, (m.pic_envoi - m.avant) / 1024.0, m.envoyes, m.paquets, m.octets / 1048576.0);
    std::fflush(stdout);
  }
  return 0;
}
