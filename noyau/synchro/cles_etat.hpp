#pragma once
// Every kind of key of synchro_etat, the device's own sync state: its name, how it reads, how it
// writes, and what a value that does not read means. The engine reads and writes that table only
// through these (the project copies of the Google side keep their "copie_" keys through
// lire_etat_synchro and ecrire_etat_synchro). Every operation runs on
// the caller's connection and returns SQLite's failures as Erreur::Base.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "noyau/base/connexion.hpp"
#include "noyau/erreur.hpp"
#include "noyau/synchro/changement.hpp"
#include "noyau/synchro/histoire.hpp"
#include "noyau/synchro/horloge.hpp"

namespace zarn::synchro {

// The packet store a transport reaches.
enum class Voie : std::uint8_t { Nuage, Drive };
inline constexpr Voie VOIES[] = {Voie::Nuage, Voie::Drive};

// "nuage" or "drive".
std::string_view nom_voie(Voie v);

// Any key: its value, nothing when the key is absent.
Resultat<std::optional<std::string>> lire_etat_synchro(Connexion& c, std::string_view cle);
// Inserts the key or replaces its value.
Resultat<void> ecrire_etat_synchro(Connexion& c, std::string_view cle, std::string_view valeur);

// "appareil": the device identifier, written once by the migration. Absent: Erreur::Synchro
// "appareil inconnu".
Resultat<std::string> identifiant_appareil(Connexion& c);

// "hlc": the clock of the newest change stamped here or received. Absent or unreadable: no clock
// (the next stamp starts from the row's change time).
Resultat<std::optional<Hlc>> lire_horloge(Connexion& c);
// Its text as stored, absent or not, for a writer that keeps it only when it changes.
Resultat<std::optional<std::string>> lire_texte_horloge(Connexion& c);
Resultat<void> ecrire_horloge(Connexion& c, const Hlc& h);
// Removes it: a clock beyond the bound that nothing replaced.
Resultat<void> oublier_horloge(Connexion& c);

// "curseur:<store>": the store's reception position, an unsigned decimal (one leading "+"
// allowed). Absent or unreadable: 0, the store read from its beginning.
Resultat<std::uint64_t> lire_curseur(Connexion& c, Voie v);
Resultat<void> ecrire_curseur(Connexion& c, Voie v, std::uint64_t curseur);

// "envoye:<store>": the seq of the last journal entry handed to the store. Absent, or unreadable
// (only the push writes it): nothing sent yet, the store owed the whole state.
Resultat<std::optional<std::int64_t>> lire_marque_envoi(Connexion& c, Voie v);
Resultat<void> ecrire_marque_envoi(Connexion& c, Voie v, std::int64_t seq);
Resultat<void> effacer_marque_envoi(Connexion& c, Voie v);

// "complet:<store>": while the whole current state goes to the store (envoi.hpp), the registration
// (synchro_ligne's rowid) it reached. Absent: no whole state under way; unreadable: the whole state
// again from its beginning (0).
Resultat<std::optional<std::int64_t>> lire_progression_complete(Connexion& c, Voie v);
Resultat<void> ecrire_progression_complete(Connexion& c, Voie v, std::int64_t ligne);
Resultat<void> finir_progression_complete(Connexion& c, Voie v);

// "recus:<store>": the packets received from a store that reads back over an overlap
// (TransportPaquets::recouvrement): identifiant -> number, kept while the next fetch can meet them
// again; a JSON object. Absent or unreadable: none (an entry that is not a number is left out).
using PaquetsRecus = std::map<std::string, std::uint64_t>;
Resultat<PaquetsRecus> lire_paquets_recus(Connexion& c, Voie v);
Resultat<void> ecrire_paquets_recus(Connexion& c, Voie v, const PaquetsRecus& recus);

// "effacement:<store>": this device erased the store's online data and owes it the mark that tells
// the other devices (effacement.hpp). Absent: none owed. Leaving the store keeps it (the mark goes
// once the author is back on that account); moving to another address drops it. Its value is a
// JSON object {"compte", "sortie"}; any other value (an older build's "1") reads as owed to an
// account not named, with no sign-out owed.
struct MarqueEffacement {
  // The account whose store was erased (Google's subject, the cloud's e-mail); empty: not known,
  // owed to whichever account the store is next reached with.
  std::string compte;
  // The store was erased and the erase ends with the author signed out once the mark is there
  // (effacement.hpp: terminer_effacement).
  bool sortie = false;
  bool operator==(const MarqueEffacement&) const = default;
};
Resultat<std::optional<MarqueEffacement>> lire_marque_effacement(Connexion& c, Voie v);
Resultat<void> ecrire_marque_effacement(Connexion& c, Voie v, const MarqueEffacement& marque);
Resultat<bool> marque_effacement_due(Connexion& c, Voie v);
// Owed to an account not named (true), or owed no more (false).
Resultat<void> devoir_marque_effacement(Connexion& c, Voie v, bool due);

// "retenues:<store>": the journal's seq ranges that hold changes received from the store and passed
// on to the other stores this device uses (reception.hpp): never sent back to it, they count as
// handed to it. A JSON array of [first, last]; absent or unreadable: none (a range of another shape
// is left out). Written empty, the key goes.
using PlagesSeq = std::vector<std::pair<std::int64_t, std::int64_t>>;
Resultat<PlagesSeq> lire_retenues(Connexion& c, Voie v);
Resultat<void> ecrire_retenues(Connexion& c, Voie v, const PlagesSeq& plages);

// "incomplets:<store>": the markers a pull found without all their pieces, by packet id, with how
// many pulls in a row failed on each (transport_drive.hpp); a JSON object. Absent or unreadable: none
// (an entry that is not a count is left out). Written empty, the key goes.
using MarqueursIncomplets = std::map<std::string, unsigned>;
Resultat<MarqueursIncomplets> lire_incomplets(Connexion& c, Voie v);
Resultat<void> ecrire_incomplets(Connexion& c, Voie v, const MarqueursIncomplets& incomplets);

// The keys a store keeps here, its position included: what leaving it forgets.
std::vector<std::string> cles_de_voie(Voie v);

// "avant:<uuid>": the row's clock before its unsent local change, as the collection noted it (a
// clock text). Absent: none noted (a row new here); unreadable: as if none.
Resultat<std::optional<Hlc>> lire_horloge_avant(Connexion& c, std::string_view uuid);
// Notes it for every row about to be collected that has a clock and no entry unsent to some store.
Resultat<void> noter_horloges_avant(Connexion& c);
// Drops the notes of rows that have no such entry any more.
Resultat<void> elaguer_horloges_avant(Connexion& c);

// "suit:<uuid>": what this device knows of the history of the version of the row it holds, its base
// and the other versions known (histoire.hpp: texte_histoire); "rang:<uuid>": a clock above the
// held version's that its line reached before it, kept only then; "garde:<uuid>" (empty): a kept
// text wrote the held version. Absent or unreadable: nothing (a row whose versions were all made
// before this was kept, or never changed since its first).
Resultat<HistoireLigne> lire_histoire(Connexion& c, std::string_view uuid);
// Writes what differs from `avant` (what lire_histoire gave; when not given, everything), removing
// the keys of what is empty.
Resultat<void> ecrire_histoire(Connexion& c, std::string_view uuid, const HistoireLigne& h,
                               const HistoireLigne* avant = nullptr);
// Its base and versions known alone (the "suit:" key).
Resultat<void> ecrire_suite_histoire(Connexion& c, std::string_view uuid, const HistoireLigne& h);
// The "rang:" and "garde:" keys of every row, read at once (few rows have one), for a run that
// reads the histories of many rows: lire_suite_histoire then gives the rest of one, and
// ecrire_histoire_suivie writes one and keeps these up to date.
struct MarquesHistoire {
  std::map<std::string, std::string, std::less<>> rangs;  // uuid -> clock text
  std::set<std::string, std::less<>> gardes;              // uuids
};
Resultat<MarquesHistoire> lire_marques_histoire(Connexion& c);
Resultat<HistoireLigne> lire_suite_histoire(Connexion& c, std::string_view uuid, const MarquesHistoire& marques);
Resultat<void> ecrire_histoire_suivie(Connexion& c, std::string_view uuid, const HistoireLigne& h,
                                      const HistoireLigne& avant, MarquesHistoire& marques);
// For every row about to be collected that has a clock: the version it holds is the base of the
// change about to be made of it, and the versions known shift one place back (histoire_suivante,
// in one statement). Unless that version is this device's (`appareil`) own change not yet handed
// to any store (its journal entry unsent and past `marque`, the largest store mark): no other device
// knows it, and the new change keeps the base that one had. A rank stays as it is: it only counts
// where it lies above the base.
Resultat<void> noter_histoires_relevees(Connexion& c, std::string_view appareil, std::int64_t marque);

// "avance:<uuid>": a row whose received change waits beyond the bound (en_avance.hpp), with the clock
// of the row's version here when that change first waited (empty: none). Unreadable: as if none.
using VersionsEnAvance = std::map<std::string, std::optional<Hlc>>;
Resultat<VersionsEnAvance> lire_versions_en_avance(Connexion& c);
Resultat<void> noter_version_en_avance(Connexion& c, std::string_view uuid, const std::optional<Hlc>& avant);
Resultat<void> oublier_version_en_avance(Connexion& c, std::string_view uuid);

// "evincee:<table>:<uuid>:<its uuid>": the version of a row that depended on (table, uuid) when a
// clash took that one out (dependants.hpp), a change as JSON. Unreadable: dropped.
Resultat<void> ecrire_evincee(Connexion& c, std::string_view table, std::string_view uuid, const Changement& ch);
// Every one kept under (table, uuid), removed from the table.
Resultat<std::vector<Changement>> retirer_evincees(Connexion& c, std::string_view table, std::string_view uuid);
// The same, dropped unread.
Resultat<void> effacer_evincees(Connexion& c, std::string_view table, std::string_view uuid);

// "images_refusees": the rows whose picture the cleaner refuses, kept on this device
// (images_refusees.hpp), a JSON array of {"table", "uuid"}. Absent or unreadable: none (an element
// of another shape is left out). Written empty, the key goes.
struct LigneImageRefusee {
  std::string table;
  std::string uuid;
  auto operator<=>(const LigneImageRefusee&) const = default;
};
using ImagesRefusees = std::set<LigneImageRefusee>;
Resultat<ImagesRefusees> lire_images_refusees(Connexion& c);
Resultat<void> ecrire_images_refusees(Connexion& c, const ImagesRefusees& images);

// "substituts": the rows whose picture columns stand in for a received picture this device could not
// keep (substituts.hpp): table and uuid -> those columns, the picture's first. A JSON array of
// {"table", "uuid", "colonnes"}; absent or unreadable: none (an element of another shape is left
// out). Written empty, the key goes.
using Substituts = std::map<LigneImageRefusee, std::vector<std::string>>;
Resultat<Substituts> lire_substituts(Connexion& c);
Resultat<void> ecrire_substituts(Connexion& c, const Substituts& substituts);

// "nettoyage_svg": the version of the cleaning the stored pictures last met (nettoyage_images.hpp),
// a decimal. Absent or unreadable: 0, none yet.
Resultat<int> lire_version_nettoyage(Connexion& c);
Resultat<void> ecrire_version_nettoyage(Connexion& c, int version);

}  // namespace zarn::synchro
