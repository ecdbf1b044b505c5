#include "noyau/synchro/cycle.hpp"

#include <sqlite3.h>

#include "noyau/journal.hpp"
#include "noyau/synchro/code_echec.hpp"
#include "noyau/synchro/envoi.hpp"
#include "noyau/synchro/etat.hpp"
#include "noyau/synchro/sql.hpp"
#include "noyau/synchro/transport_nuage.hpp"

namespace zarn::synchro {

std::filesystem::path dossier_de_la_base(Connexion& c) {
  const char* fichier = sqlite3_db_filename(c.poignee(), "main");
  // A database in memory (tests) has no folder of its own.
  if (!fichier || !*fichier) return std::filesystem::temp_directory_path();
  return std::filesystem::path(fichier).parent_path();
}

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
  auto envoyes = envoyer_changements(c, cle, transport, &tenus);
  if (!envoyes) {
    // What was not accepted goes in the next push.
    journal::avert("zarn_noyau::synchro", "envoi arrêté",
                   {{"magasin", std::string(nom_voie(transport.voie()))},
                    {"code", std::string(code_echec_synchro(envoyes.error()))},
                    {"cause", affichage_erreur(envoyes.error())}});
    return Echec(std::move(envoyes.error()));
  }
  bilan.envoyes = *envoyes;
  return bilan;
}

Resultat<BilanSynchro> synchroniser_nuage(Connexion& c, const CleCompte& cle, ClientNuage& client, std::size_t lot) {
  TransportNuage transport(client, dossier_de_la_base(c));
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
