#pragma once
// The packet store of the cloud service: GET /synchro/paquets?apres=<n> answers a page
// {"paquets": [{"numero", "donnees" (padded standard base64), "appareil"}], "suite"}, POST
// /synchro/paquets {"appareil", "donnees"} answers {"numero"}; both with the bearer token.
#include <cstdint>
#include <vector>

#include "noyau/erreur.hpp"
#include "noyau/synchro/client_nuage.hpp"
#include "noyau/synchro/transport.hpp"

namespace zarn::synchro {

// The largest sealed packet the push stores: in base64 with the page's own keys around it, it
// still fits in one page the client reads.
inline constexpr std::size_t PAQUET_NUAGE_MAX = (REPONSE_NUAGE_MAX - 64u * 1024u) / 4u * 3u;

// Every packet after `apres`, page after page from the highest number seen, gathered before
// anything is returned. The fetch ends when the service says no more follow, or when a page
// brings no packet beyond the highest number seen (a service that keeps saying "more" without
// giving any would otherwise be asked for ever). A packet whose bytes are not canonical base64
// fails the whole fetch.
Resultat<std::vector<PaquetRecu>> recevoir_paquets_nuage(ClientNuage& client, std::uint64_t apres);
// The same, page after page until the packets hold `octets` bytes or more: `suite` when the
// service still had more to give.
Resultat<LotPaquets> recevoir_lot_nuage(ClientNuage& client, std::uint64_t apres, std::size_t octets);

// The number the service gave the packet; "numéro absent" when its reply holds no non-negative
// integer `numero`.
Resultat<std::uint64_t> envoyer_paquet_nuage(ClientNuage& client, PaquetSortant paquet);

// The cloud as a transport, over a client the cycle uses alone.
class TransportNuage final : public TransportPaquets {
 public:
  explicit TransportNuage(ClientNuage& client) : client_(client) {}
  Voie voie() const override { return Voie::Nuage; }
  std::size_t paquet_max() const override { return PAQUET_NUAGE_MAX; }
  Resultat<std::vector<PaquetRecu>> recevoir_paquets(std::uint64_t apres) override {
    return recevoir_paquets_nuage(client_, apres);
  }
  Resultat<LotPaquets> recevoir_lot(std::uint64_t apres, std::size_t octets) override {
    return recevoir_lot_nuage(client_, apres, octets);
  }
  Resultat<std::uint64_t> envoyer_paquet(PaquetSortant paquet) override {
    return envoyer_paquet_nuage(client_, std::move(paquet));
  }

 private:
  ClientNuage& client_;
};

}  // namespace zarn::synchro
