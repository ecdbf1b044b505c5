#pragma once
// The receive half of a sync cycle: the packets the other devices published since the store's
// reception position are fetched and opened a bounded lot at a time, and each lot's changes are
// applied in one write transaction, in clock order, last writer winning row by row; changes
// whose parent has not arrived wait in synchro_attente and are retried at every receive.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "noyau/base/connexion.hpp"
#include "noyau/erreur.hpp"
#include "noyau/synchro/changement.hpp"
#include "noyau/synchro/cle.hpp"
#include "noyau/synchro/cles_etat.hpp"
#include "noyau/synchro/conflits.hpp"
#include "noyau/synchro/description.hpp"
#include "noyau/synchro/horloge.hpp"
#include "noyau/synchro/tenus.hpp"
#include "noyau/synchro/transport.hpp"

namespace zarn::synchro {

struct BilanReception {
  std::uint64_t recus = 0;       // changes decoded from other devices' packets
  std::uint64_t appliques = 0;   // changes applied, over every pass
  std::uint64_t en_attente = 0;  // changes left in synchro_attente
  std::uint64_t conflits = 0;    // losing texts written as notebook ideas
  bool operator==(const BilanReception&) const = default;
};

struct IssueChangement {
  enum class Genre : std::uint8_t { Appliquee, Ignoree, EnAttente };
  Genre genre = Genre::Ignoree;
  std::string raison;  // EnAttente: why
  bool operator==(const IssueChangement&) const = default;
};

// Why a change stamped more than AVANCE_MAX_MS ahead of this machine's time waits (horloge.hpp):
// applied once that time has come, never lifting the stored clock before.
inline constexpr std::string_view RAISON_EN_AVANCE = "horloge en avance";

// Why a change waits whose row clashes on a unique key with a row here at least as recent
// (resoudre_unicite): applied once that key is free, dropped once the row's deletion arrives.
inline constexpr std::string_view RAISON_CLE_TENUE = "clé unique tenue par une ligne plus récente";

// A packet that cannot be opened or read stops the receive before anything is written. Its error
// is Erreur::Synchro "paquet_illisible <numero> : <why>", so that the account status can name the
// packet (never skipped: its changes would be lost).
inline constexpr std::string_view CODE_PAQUET_ILLISIBLE = "paquet_illisible";
// The packet number of such an error; nothing for any other error.
std::optional<std::uint64_t> numero_paquet_illisible(const Erreur& e);

// The registration of (table, uuid): its local rowid (none once buried) and clock (none when NULL
// or unreadable); nothing when the uuid is unknown here.
struct LigneSynchro {
  std::optional<std::int64_t> rowid_local;
  std::optional<Hlc> hlc;
};
Resultat<std::optional<LigneSynchro>> lire_ligne_synchro(Connexion& c, std::string_view table, std::string_view uuid);

// While on, the triggers record identities and deletions but mark nothing dirty.
Resultat<void> pause_synchro(Connexion& c, bool actif);

// The decision for one change (inside the receive's transaction, triggers paused). `non_envoyes`,
// when given, stands for the journal's unsent entries and is kept up to date.
Resultat<IssueChangement> appliquer_changement(Connexion& c, CacheDescriptions& cache, const Changement& ch,
                                               std::vector<TexteGarde>& gardes, NonEnvoyes* non_envoyes = nullptr);

// A receive fetches packets from the store until they hold this many bytes (one packet or one
// page of the store more at most), and applies them in lots of that many bytes...
inline constexpr std::size_t LOT_OCTETS = 32u * 1024u * 1024u;
// ...or of this many changes, whichever comes first (a packet is never split).
inline constexpr std::size_t LOT_CHANGEMENTS = 10'000;

// The lot size of ZARN_SYNCHRO_LOT (a whole number of changes, at least 1; tests make it small to
// show that where lots end changes nothing); LOT_CHANGEMENTS without it or when it does not read.
std::size_t lot_changements_configure();

// One receive from the store, lot after lot (of `lot` changes at most): fetch after the store's
// position, open and read the lot's packets of the other devices, then in one transaction collect
// local changes, retry the waiting ones, apply everything, write what still waits and the kept
// texts as ideas, collect again, move the store's position to the lot's end (with the packets
// received over the overlap), commit; the next lot is read from there. A failure leaves the
// database as the last committed lot left it, and is logged with its cause. Where lots end
// changes nothing in the outcome. For a store that is owed the whole state (no mark), every
// change read there is noted in `tenus`, when given.
Resultat<BilanReception> recevoir_changements(Connexion& c, const CleCompte& cle, TransportPaquets& transport,
                                              std::size_t lot = LOT_CHANGEMENTS, ChangementsTenus* tenus = nullptr);

}  // namespace zarn::synchro
