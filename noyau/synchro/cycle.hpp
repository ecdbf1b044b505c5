#pragma once
// One sync cycle with one store: the other devices' changes are received and applied first, so
// that a conflict is settled here before this device's own version goes out; then this device's
// changes are collected and pushed.
//
// A cycle needs a connection of its own for its whole length (ouvrir_connexion_cycle): the
// studio's shared connection stays free while packets travel, and SQLite's busy time-out orders
// the cycle's one write transaction with the studio's writes.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "noyau/base/connexion.hpp"
#include "noyau/erreur.hpp"
#include "noyau/synchro/cle.hpp"
#include "noyau/synchro/client_nuage.hpp"
#include "noyau/synchro/reception.hpp"
#include "noyau/synchro/transport.hpp"

namespace zarn::synchro {

struct BilanSynchro {
  BilanReception reception;
  std::uint64_t envoyes = 0;  // journal entries the store accepted
  bool operator==(const BilanSynchro&) const = default;
};

// This device's presence record on Drive.
struct Appareil {
  std::string id;
  std::string genre;  // the device kind
  std::int64_t vu_ms = 0;
};

// The Drive side of a Drive cycle: its packet store and the presence file. The account services'
// Google connection implements it.
class ContexteDrive : public TransportPaquets {
 public:
  Voie voie() const override { return Voie::Drive; }
  virtual Resultat<void> publier_appareil(const Appareil& appareil) = 0;
};

// How long a cycle's statement waits for the studio's write to end before it fails as busy: longer
// than the studio's own wait, so that a run queues behind an author's long write.
inline constexpr int DELAI_OCCUPE_CYCLE_MS = 15'000;

// A connection to the data directory's database for one cycle (already migrated by the studio),
// its temporary storage in memory, its busy wait DELAI_OCCUPE_CYCLE_MS.
Resultat<std::unique_ptr<Connexion>> ouvrir_connexion_cycle(const std::filesystem::path& base);

// The folder of the connection's database file (the data folder): what a receive cannot hold in
// memory goes to a file there.
std::filesystem::path dossier_de_la_base(Connexion& c);

// Receive (in lots of `lot` changes) then push through any store; a failed receive stops the
// cycle before the push.
Resultat<BilanSynchro> synchroniser(Connexion& c, const CleCompte& cle, TransportPaquets& transport,
                                    std::size_t lot = LOT_CHANGEMENTS);

// The cloud cycle, over a client it uses alone (a renewal may replace its tokens: the caller
// stores them back).
Resultat<BilanSynchro> synchroniser_nuage(Connexion& c, const CleCompte& cle, ClientNuage& client,
                                          std::size_t lot = LOT_CHANGEMENTS);

// The Drive cycle, then this device's presence record (`genre`, seen at `maintenant_ms`); a failed
// publication fails the cycle, what was received and pushed stays.
Resultat<BilanSynchro> synchroniser_drive(Connexion& c, const CleCompte& cle, ContexteDrive& drive,
                                          std::string_view genre, std::int64_t maintenant_ms,
                                          std::size_t lot = LOT_CHANGEMENTS);

}  // namespace zarn::synchro
