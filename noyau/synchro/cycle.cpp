#include "noyau/synchro/cycle.hpp"

#include "noyau/synchro/envoi.hpp"
#include "noyau/synchro/etat.hpp"
#include "noyau/synchro/sql.hpp"
#include "noyau/synchro/transport_nuage.hpp"

namespace zarn::synchro {

Resultat<std::unique_ptr<Connexion>> ouvrir_connexion_cycle(const std::filesystem::path& base) {
  auto c = TRY(ouvrir_connexion(base, Confiance::NotreFichier));
  // Every row the receive writes fires triggers inside one long transaction, so each statement
  // keeps a statement journal; in a temporary file that costs two thirds of the write.
  return sans_exception([&]() -> Resultat<std::unique_ptr<Connexion>> {
    c->exec("PRAGMA temp_store = MEMORY");
    c->setBusyTimeout(DELAI_OCCUPE_CYCLE_MS);
    return std::move(c);
  });
}

Resultat<BilanSynchro> synchroniser(Connexion& c, const CleCompte& cle, TransportPaquets& transport, std::size_t lot) {
  BilanSynchro bilan;
  ChangementsTenus tenus;
  bilan.reception = TRY(recevoir_changements(c, cle, transport, lot, &tenus));
  bilan.envoyes = TRY(envoyer_changements(c, cle, transport, &tenus));
  return bilan;
}

Resultat<BilanSynchro> synchroniser_nuage(Connexion& c, const CleCompte& cle, ClientNuage& client, std::size_t lot) {
  TransportNuage transport(client);
  return synchroniser(c, cle, transport, lot);
}

Resultat<BilanSynchro> synchroniser_drive(Connexion& c, const CleCompte& cle, ContexteDrive& drive,
                                          std::string_view genre, std::int64_t maintenant_ms, std::size_t lot) {
  const auto bilan = TRY(synchroniser(c, cle, drive, lot));
  auto id = TRY(identifiant_appareil(c));
  TRY(drive.publier_appareil(Appareil{std::move(id), std::string(genre), maintenant_ms}));
  return bilan;
}

}  // namespace zarn::synchro
