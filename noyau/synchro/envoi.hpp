#pragma once
// The push: collect, then hand the journal entries that this store does not have yet to it in
// sealed packets, then prune the journal.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "noyau/base/connexion.hpp"
#include "noyau/erreur.hpp"
#include "noyau/synchro/cle.hpp"
#include "noyau/synchro/tenus.hpp"
#include "noyau/synchro/transport.hpp"

namespace zarn::synchro {

// Entries read per step: the push never holds more.
inline constexpr std::size_t ENTREES_PAR_LECTURE = 200;
// Entries join a packet while their texts add up to at most this many bytes; the first entry
// of a packet always goes, however large.
inline constexpr std::size_t CONTENU_MAX_PAQUET = 524288;
// A packet larger than the store can hand back (TransportPaquets::paquet_max: one row's change
// alone, a huge picture) is never stored, since no device could read it: the push stops there
// with Erreur::Synchro "ligne_trop_grande <table> <uuid>", the entry stays unsent, and the next
// pushes stop there again until the row is smaller or gone.
inline constexpr std::string_view CODE_LIGNE_TROP_GRANDE = "ligne_trop_grande";
// Sent entries stay while their seq lies within this distance of the greatest seq.
inline constexpr std::int64_t ENVOYEES_GARDEES = 500;
// The store's sent mark is written at most this often during a push, and always at its end or
// at its first failure.
inline constexpr std::chrono::seconds INTERVALLE_MARQUE{1};

// Runs the collection, then, in seq order, packs the entries past the store's sent mark: the
// plaintext is the JSON array of their texts, sealed under the account's data key with the
// device identifier as associated data. The store's mark follows the last entry it accepted
// (written at most once per INTERVALLE_MARQUE, and before the push returns), and the entries
// every known store has are flagged sent. The first failure (sealing, the store) stops the push:
// what was not accepted goes in the next one, and nothing is pruned. Gives the number of entries
// the store accepted.
//
// A store with no mark, whatever the journal still holds, first gets the whole current state,
// read page by page in the registrations' order and packed the same way: every live row and every
// deletion, each under the clock it already has, so that it wins or loses against other devices'
// changes exactly as it did here (etat.hpp: lire_progression_complete). The changes the store was
// just found to hold (`tenus`, filled by the cycle's receive) are left out.
Resultat<std::size_t> envoyer_changements(Connexion& c, const CleCompte& cle, TransportPaquets& transport,
                                          const ChangementsTenus* tenus = nullptr);

}  // namespace zarn::synchro
