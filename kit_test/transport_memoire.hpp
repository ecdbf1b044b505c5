#pragma once
// A packet store in memory, for the sync engine's tests and benchmarks: packets numbered 1, 2,
// 3... as a cloud store numbers them, with failures injected on chosen posts. Header-only, so
// that the benchmarks use it without the test library.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "noyau/synchro/transport.hpp"

namespace zarn::test {

class TransportMemoire final : public synchro::TransportPaquets {
 public:
  explicit TransportMemoire(synchro::Voie voie = synchro::Voie::Nuage) : voie_(voie) {}

  synchro::Voie voie() const override { return voie_; }
  std::size_t paquet_max() const override { return taille_max; }

  // Every packet after `apres` at once, its bytes copied, whatever the bytes asked.
  Resultat<synchro::LotPaquets> recevoir_lot(std::uint64_t apres, std::size_t) override {
    synchro::LotPaquets lot;
    for (const auto& p : paquets)
      if (p.numero > apres) lot.paquets.push_back(p);
    return lot;
  }

  Resultat<std::uint64_t> envoyer_paquet(synchro::PaquetSortant paquet) override {
    ++envois_tentes;
    if (arret_ && envois_tentes > arret_->first) return Echec(arret_->second);
    if (auto it = echecs_.find(envois_tentes); it != echecs_.end()) return Echec(it->second);
    const std::uint64_t numero = ++numeros_;
    octets_recus += paquet.donnees.size();
    if (garder) paquets.push_back({numero, std::move(paquet.appareil), std::move(paquet.donnees)});
    return numero;
  }

  // The `rang`-th post from the start (1 = the first ever) fails with that error, and stores
  // nothing; the posts after it succeed again.
  void echouer_envoi(std::size_t rang, Erreur erreur) { echecs_.insert_or_assign(rang, std::move(erreur)); }

  // The exchanges stop for good once `rang` posts were tried (0: before any), as at the program's
  // closing deadline: arret() gives that error from then on, and a post still tried (counted)
  // fails with it.
  void arreter_apres(std::size_t rang, Erreur erreur) { arret_.emplace(rang, std::move(erreur)); }
  std::optional<Erreur> arret() const override {
    if (arret_ && envois_tentes >= arret_->first) return arret_->second;
    return std::nullopt;
  }

  std::vector<synchro::PaquetRecu> paquets;
  std::size_t envois_tentes = 0;
  std::uint64_t octets_recus = 0;
  // The largest packet the store hands back (none by default).
  std::size_t taille_max = std::numeric_limits<std::size_t>::max();
  // Off: packets are counted and dropped (a benchmark measures the engine, not the store).
  bool garder = true;

 private:
  synchro::Voie voie_;
  std::uint64_t numeros_ = 0;
  std::map<std::size_t, Erreur> echecs_;
  std::optional<std::pair<std::size_t, Erreur>> arret_;
};

}  // namespace zarn::test
