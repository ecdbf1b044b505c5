// Collecting, sealing and pushing the changes of a long story after tout_renvoyer (every live row
// to send again, as after a wipe of the online data), to an in-memory store: 10,000 and 100,000
// changed rows. Prints, per size, the time and the peak resident memory of the collection and of
// the push (VmHWM, reset before each step through /proc/self/clear_refs), and the time per row,
// whose steadiness from one size to the next shows linear growth. Goal: 100,000 rows under 3 s.
// Usage: bench_synchro [rows...]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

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

struct Mesure {
  double t_releve, t_envoi, cpu_releve, cpu_envoi;
  long pic_releve, pic_envoi, avant;
  std::size_t envoyes, paquets;
  std::uint64_t octets;
};

Mesure mesurer(int lignes) {
  bench::BaseTemporaire base;
  const synchro::CleCompte cle = verifie(synchro::nouvelle_cle_compte(), "clé");
  test::TransportMemoire store;
  store.garder = false;
  auto prete = avec_base(base.base, [&](Connexion& c) -> Resultat<void> {
    TRY(banc::remplir_histoire_longue(c, banc::parametres_pour_lignes(lignes)));
    // A device in step with its store, then told to send everything again.
    TRY(synchro::envoyer_changements(c, cle, store));
    TRY(synchro::tout_renvoyer(c, synchro::Voie::Nuage));
    executer_avec(c,
                  "UPDATE synchro_ligne SET sale = 0 WHERE sale = 1 AND rowid NOT IN "
                  "(SELECT rowid FROM synchro_ligne WHERE sale = 1 ORDER BY rowid LIMIT ?1)",
                  lignes);
    c.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    return {};
  });
  if (!prete) {
    std::fprintf(stderr, "préparation : %s\n", debug_erreur(prete.error()).c_str());
    std::exit(1);
  }
  store = test::TransportMemoire();
  store.garder = false;

  Mesure m{};
  m.avant = memoire_ko("VmRSS:");
  remettre_pic();
  auto debut = std::chrono::steady_clock::now();
  double cpu = processeur();
  const std::size_t releves =
      verifie(avec_base(base.base, [](Connexion& c) { return synchro::relever_changements(c); }), "relevé");
  m.t_releve = secondes_depuis(debut);
  m.cpu_releve = processeur() - cpu;
  m.pic_releve = memoire_ko("VmHWM:");
  if (releves != static_cast<std::size_t>(lignes)) {
    std::fprintf(stderr, "%zu lignes relevées au lieu de %d\n", releves, lignes);
    std::exit(1);
  }

  remettre_pic();
  debut = std::chrono::steady_clock::now();
  cpu = processeur();
  m.envoyes =
      verifie(avec_base(base.base, [&](Connexion& c) { return synchro::envoyer_changements(c, cle, store); }), "envoi");
  m.t_envoi = secondes_depuis(debut);
  m.cpu_envoi = processeur() - cpu;
  m.pic_envoi = memoire_ko("VmHWM:");
  m.paquets = store.envois_tentes;
  m.octets = store.octets_recus;
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  for (int lignes : zarn::bench::tailles_demandees(argc, argv)) {
    const Mesure m = mesurer(lignes);
    const double total = m.t_releve + m.t_envoi;
    std::printf(
        "%7d lignes : relevé %.2f s (processeur %.2f s, pointe %.0f Mo), scellement et envoi %.2f s (processeur "
        "%.2f s, pointe %.0f Mo), total %.2f s (processeur %.2f s), %.1f µs par ligne ; %zu entrées en %zu paquets, "
        "%.1f Mo scellés ; %.0f Mo avant\n",
        lignes, m.t_releve, m.cpu_releve, m.pic_releve / 1024.0, m.t_envoi, m.cpu_envoi, m.pic_envoi / 1024.0, total,
        m.cpu_releve + m.cpu_envoi, total * 1e6 / lignes, m.envoyes, m.paquets, m.octets / 1048576.0, m.avant / 1024.0);
    std::fflush(stdout);
  }
  return 0;
}
