#pragma once
// The packet store as the engine sees it: a place that all the author's devices reach, holding
// sealed packets numbered in the order it received them. The cloud service and Google Drive
// each implement it; the engine never knows which one it talks to, except for the store's
// name, under which it keeps that store's own reception position and sent mark (etat.hpp).
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "noyau/erreur.hpp"
#include "noyau/synchro/etat.hpp"

namespace zarn::synchro {

struct PaquetRecu {
  std::uint64_t numero = 0;  // the store's number; it grows in the order the store received packets
  std::string appareil;      // the sending device's identifier
  std::string donnees;       // the sealed blob, bytes
  // The store's own name for the packet, for a store whose numbers can repeat or whose packets
  // can show up after later ones (Drive numbers by creation time); empty otherwise.
  std::string identifiant{};
};

struct PaquetSortant {
  std::string appareil;  // this device's identifier
  std::string donnees;   // the sealed blob, bytes
};

// Some of the packets after a position, and whether more may follow.
struct LotPaquets {
  std::vector<PaquetRecu> paquets;
  bool suite = false;  // more may follow: ask again from the highest number received
};

// One store, with the context its operations need (a client, a token). Operations block and run
// on the blocking pool, inside a sync cycle that uses the transport alone. Implementations never
// log a token, a key or packet bytes.
class TransportPaquets {
 public:
  virtual ~TransportPaquets() = default;

  // Which store this is: its position and sent mark are kept under that name.
  virtual Voie voie() const = 0;

  // The packets after `apres` in the store's order, stopping once they hold `octets` bytes or
  // more (one packet, or one page of the store, beyond at most), so that a receive holds a
  // bounded part of what the store sends however much that is: it applies them, then asks again
  // from its new position while `suite` says more may follow. `suite` comes only with packets
  // (a lot that brings none ends the receive). A store held in memory may give every packet at
  // once.
  virtual Resultat<LotPaquets> recevoir_lot(std::uint64_t apres, std::size_t octets) = 0;

  // How far before its position each fetch reaches back, in the store's numbers, for a store
  // whose packets can show up late or share a number. The packets met again there are known by
  // their identifiant (etat.hpp: the received packets) and skipped. 0: the store numbers in order.
  virtual std::uint64_t recouvrement() const { return 0; }

  // The largest sealed packet this store can hand back to a device: the push refuses to store a
  // larger one, which no device could ever read.
  virtual std::size_t paquet_max() const { return std::numeric_limits<std::size_t>::max(); }

  // Stores one packet and gives the number the store gave it; or the failure (the packet may
  // then still have been stored: a lost reply).
  virtual Resultat<std::uint64_t> envoyer_paquet(PaquetSortant paquet) = 0;

  // Once the exchanges with the store are stopped for good (the program closing at its deadline),
  // the failure each of them now meets at once; nothing while they may go on. The push asks before
  // it reads and seals a packet: for a large picture on a slow machine that work alone outlasts
  // the deadline many times over, and the packet could not leave.
  virtual std::optional<Erreur> arret() const { return std::nullopt; }

  // The account whose store this is (Google's subject, the cloud's e-mail), as its caller knows it;
  // empty when not known. An erase's mark goes only to the store of the account that was erased
  // (effacement.hpp).
  const std::string& compte() const { return compte_; }
  void poser_compte(std::string compte) { compte_ = std::move(compte); }

 private:
  std::string compte_;
};

}  // namespace zarn::synchro
