#pragma once
// The sync data of the author's devices as files of the Drive application data folder:
// - "zarn-c": a piece (at most 4 MiB) of a sealed packet, properties i (index) and p (packet id);
// - "zarn-m": a packet's marker, "{}", properties a (sending device), n (piece count), p, written
//   after all its pieces, so a reader that finds a marker finds the whole packet;
// - "zarn-a-<device>": a device's presence record {"id","genre","vu_ms"};
// - "zarn-temoin": the sealed key witness; "zarn-cle": a recovery phrase another device left,
//   read and deleted, never written here.
// All calls block and take the Drive client by mutable reference.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "noyau/base/connexion.hpp"
#include "noyau/erreur.hpp"
#include "noyau/service_autorise.hpp"
#include "noyau/synchro/cycle.hpp"
#include "noyau/synchro/google/client_drive.hpp"

namespace zarn::google {

inline constexpr std::size_t TAILLE_MORCEAU = 4u * 1024u * 1024u;
// The most pieces a packet has: the push stores no larger packet (the largest row's fits), and a
// pull refuses one, which could fill memory.
inline constexpr std::size_t MORCEAUX_MAX = 16;
inline constexpr std::size_t PAQUET_DRIVE_MAX = MORCEAUX_MAX * TAILLE_MORCEAU;
// A lot of a pull holds this many packets at most, whatever their size.
inline constexpr std::size_t PAQUETS_PAR_LOT = 1000;
// A pull reaches this far before the reception position: a marker that shows up in listings late,
// or that another device made in the same millisecond as the last one pulled, is still met.
inline constexpr std::uint64_t RECOUVREMENT_DRIVE_MS = 120'000;
// Pulls in a row that one incomplete marker may fail before it is skipped (and logged).
inline constexpr unsigned ECHECS_INCOMPLET_MAX = 3;

struct PaquetDrive {
  std::int64_t date_ms = 0;  // the marker's creation time, 0 when it does not read
  std::string appareil;      // the marker's a, empty when absent
  std::string donnees;       // the pieces joined: the sealed packet
  std::string identifiant;   // the marker's p
};

// How a pull treats markers it already knows: the packets received within the overlap (never
// fetched again) and the failures so far of incomplete markers, by packet id (updated by the pull).
struct SuiviPull {
  std::set<std::string> deja_recus;
  std::map<std::string, unsigned> incomplets;
};

// Pieces then the marker; the marker's creation time (0 when it does not read).
Resultat<std::int64_t> envoyer_paquet_drive(ClientDrive& client, synchro::PaquetSortant paquet);

// Some of the packets whose marker was created strictly after `apres_ms`, in creation order.
struct LotDrive {
  std::vector<PaquetDrive> paquets;
  bool suite = false;  // markers remain past them: list again from the position they bring
};

// The markers are listed a page at a time and their packets fetched until they hold `octets` bytes
// or more, or PAQUETS_PAR_LOT packets. A marker without p or n, or whose p is not 12 letters and
// digits, is skipped; so is one `suivi` says was received already. The packets of `appareil`
// (this device) come without their bytes, which no receive reads. A marker of more than
// MORCEAUX_MAX pieces, or whose pieces hold more than that, fails the pull (PaquetIllisible); an
// incomplete one fails it too ("drive : paquet incomplet"), unless `suivi` says it already failed
// ECHECS_INCOMPLET_MAX - 1 pulls in a row: it is then skipped and logged.
Resultat<LotDrive> recevoir_lot_drive(ClientDrive& client, std::int64_t apres_ms, std::size_t octets,
                                      SuiviPull* suivi = nullptr, std::string_view appareil = {});

Resultat<void> publier_appareil(ClientDrive& client, const synchro::Appareil& appareil);
// Most recently seen first; a presence file that does not read is skipped.
Resultat<std::vector<synchro::Appareil>> lire_appareils(ClientDrive& client);

// The oldest witness file's bytes.
Resultat<std::optional<std::string>> lire_temoin(ClientDrive& client);
// Always a new file: the oldest one counts.
Resultat<void> ecrire_temoin(ClientDrive& client, std::string_view temoin);

// The oldest key file's text, trimmed of Unicode white space; nothing when absent or not UTF-8.
Resultat<std::optional<std::string>> lire_fichier_cle(ClientDrive& client);
Resultat<void> effacer_fichiers_cle(ClientDrive& client);

// The sizes of every file, added up.
Resultat<std::uint64_t> espace_utilise(ClientDrive& client);

// Every file of the folder, markers first: a wipe that stops halfway leaves no marker whose
// pieces are gone.
Resultat<void> tout_effacer_drive(ClientDrive& client);

// Drive as the sync engine's store, for one cycle on connection `c`: numbers are marker
// creation times, read again over RECOUVREMENT_DRIVE_MS; the packets received there and the
// incomplete markers' failures are kept in synchro_etat. A lot is a pull of recevoir_lot_drive.
class TransportDrive final : public synchro::ContexteDrive {
 public:
  TransportDrive(ClientDrive& client, Connexion& c) : client_(client), c_(c) {}
  std::uint64_t recouvrement() const override { return RECOUVREMENT_DRIVE_MS; }
  std::size_t paquet_max() const override { return PAQUET_DRIVE_MAX; }
  Resultat<synchro::LotPaquets> recevoir_lot(std::uint64_t apres, std::size_t octets) override;
  Resultat<std::uint64_t> envoyer_paquet(synchro::PaquetSortant paquet) override;
  Resultat<void> publier_appareil(const synchro::Appareil& appareil) override;
  std::optional<Erreur> arret() const override { return service::arret_service(client_.agent, client_.abandon); }

 private:
  ClientDrive& client_;
  Connexion& c_;
};

}  // namespace zarn::google
