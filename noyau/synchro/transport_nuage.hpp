#pragma once
// The packet store of the cloud service: GET /synchro/paquets?apres=<n> answers a page
// {"paquets": [{"numero", "donnees" (padded standard base64), "appareil"}], "suite"} of the size
// the service chooses, POST /synchro/paquets {"appareil", "donnees"} answers {"numero"}; both
// with the bearer token.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>

#include "noyau/erreur.hpp"
#include "noyau/service_autorise.hpp"
#include "noyau/synchro/client_nuage.hpp"
#include "noyau/synchro/transport.hpp"

namespace zarn::synchro {

// The largest sealed packet the push stores: in base64 with the page's own keys around it, it
// still fits in what a request reads of a page.
inline constexpr std::size_t PAQUET_NUAGE_MAX = (REPONSE_NUAGE_MAX - 64u * 1024u) / 4u * 3u;
// A request reads this much of a page at most: the page goes as it arrives to a file of
// `dossier` (removed when done, or at the next start after a kill), then its packets are read
// from there one at a time; a page larger than that is cut where it stops, and what it held
// whole is kept.
inline constexpr std::size_t PAGE_NUAGE_LUE_MAX = REPONSE_NUAGE_MAX;

// The packets after `apres`, page after page from the highest number seen, until they hold
// `octets` bytes or more or a page is cut (at `page_max` bytes): `suite` when the service still
// had more to give. The fetch ends when the service says no more follow, or when a page brings
// no packet beyond the highest number seen (a service that keeps saying "more" without giving
// any would otherwise be asked for ever). A page that does not read, or a packet whose bytes are
// not canonical base64, fails the whole fetch; so does a packet too large for what a request
// reads ("paquet trop grand", CauseSynchro::PaquetIllisible: no device of ours sends one).
Resultat<LotPaquets> recevoir_lot_nuage(ClientNuage& client, std::uint64_t apres, std::size_t octets,
                                        const std::filesystem::path& dossier,
                                        std::size_t page_max = PAGE_NUAGE_LUE_MAX);

// The number the service gave the packet; "numéro absent" when its reply holds no non-negative
// integer `numero`.
Resultat<std::uint64_t> envoyer_paquet_nuage(ClientNuage& client, PaquetSortant paquet);

// The cloud as a transport, over a client the cycle uses alone; pages are read through files of
// `dossier` (the data folder), `page_max` bytes of a page per request.
class TransportNuage final : public TransportPaquets {
 public:
  TransportNuage(ClientNuage& client, std::filesystem::path dossier, std::size_t page_max = PAGE_NUAGE_LUE_MAX)
      : client_(client), dossier_(std::move(dossier)), page_max_(page_max) {}
  Voie voie() const override { return Voie::Nuage; }
  std::size_t paquet_max() const override { return PAQUET_NUAGE_MAX; }
  Resultat<LotPaquets> recevoir_lot(std::uint64_t apres, std::size_t octets) override {
    return recevoir_lot_nuage(client_, apres, octets, dossier_, page_max_);
  }
  Resultat<std::uint64_t> envoyer_paquet(PaquetSortant paquet) override {
    return envoyer_paquet_nuage(client_, std::move(paquet));
  }
  std::optional<Erreur> arret() const override { return service::arret_service(client_.agent, client_.abandon); }

 private:
  ClientNuage& client_;
  std::filesystem::path dossier_;
  std::size_t page_max_;
};

}  // namespace zarn::synchro
