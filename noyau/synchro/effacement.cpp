#include "noyau/synchro/effacement.hpp"

#include "noyau/journal.hpp"
#include "noyau/synchro/etat.hpp"
#include "noyau/synchro/reception.hpp"
#include "noyau/synchro/scellement.hpp"
#include "noyau/synchro/sql.hpp"

namespace zarn::synchro {

namespace {

constexpr const char* CIBLE = "zarn_noyau::synchro";

// What the mark holds: no change.
constexpr std::string_view MARQUE = "[]";

}  // namespace

Resultat<void> effacer_magasin(Connexion& c, const std::optional<CleCompte>& cle, TransportPaquets& transport,
                               std::size_t lot, const SuppressionDistante& supprimer, const NoteEffacement& aussi) {
  const Voie voie = transport.voie();
  if (cle) TRY(recevoir_avant_effacement(c, *cle, transport, lot));
  TRY(noter_effacement(c, voie, aussi));
  TRY(supprimer());
  journal::info(CIBLE, "magasin effacé", {{"magasin", std::string(nom_voie(voie))}});
  // Owed until the store takes it: the next push posts it otherwise.
  if (cle)
    if (auto marque = envoyer_marque_effacement(c, *cle, transport); !marque)
      journal::avert(CIBLE, "marque d'effacement pas encore envoyée",
                     {{"magasin", std::string(nom_voie(voie))}, {"erreur", affichage_erreur(marque.error())}});
  return {};
}

Resultat<void> recevoir_avant_effacement(Connexion& c, const CleCompte& cle, TransportPaquets& transport,
                                         std::size_t lot) {
  auto recu = recevoir_changements(c, cle, transport, lot);
  if (recu) return {};
  const Erreur& e = recu.error();
  if (e.genre != Erreur::Genre::Synchro ||
      (e.cause != CauseSynchro::CleInvalide && e.cause != CauseSynchro::PaquetIllisible))
    return Echec(e);
  journal::avert(CIBLE, "magasin illisible avant son effacement : effacé sans avoir été reçu",
                 {{"magasin", std::string(nom_voie(transport.voie()))}, {"erreur", affichage_erreur(e)}});
  return {};
}

Resultat<void> noter_effacement(Connexion& c, Voie v, const NoteEffacement& aussi) {
  return sans_exception([&]() -> Resultat<void> {
    PointDeReprise ecriture(c);
    TRY(tout_renvoyer(c, v));
    TRY(devoir_marque_effacement(c, v, true));
    if (aussi) TRY(aussi(c));
    ecriture.valider();
    return {};
  });
}

Resultat<void> envoyer_marque_effacement(Connexion& c, const CleCompte& cle, TransportPaquets& transport) {
  const Voie voie = transport.voie();
  if (!TRY(marque_effacement_due(c, voie))) return {};
  const std::string appareil = TRY(identifiant_appareil(c));
  auto scelle = TRY(sceller_paquet(cle.donnees, MARQUE, appareil));
  TRY(transport.envoyer_paquet(PaquetSortant{appareil, std::move(scelle)}));
  TRY(devoir_marque_effacement(c, voie, false));
  journal::info(CIBLE, "marque d'effacement envoyée", {{"magasin", std::string(nom_voie(voie))}});
  return {};
}

Resultat<void> magasin_efface_ailleurs(Connexion& c, Voie v) {
  return sans_exception([&]() -> Resultat<void> {
    PointDeReprise ecriture(c);
    TRY(finir_progression_complete(c, v));
    TRY(effacer_marque_envoi(c, v));
    TRY(actualiser_drapeaux_envoi(c));
    ecriture.valider();
    journal::info(CIBLE, "magasin effacé par un autre appareil : son état complet lui sera renvoyé",
                  {{"magasin", std::string(nom_voie(v))}});
    return {};
  });
}

}  // namespace zarn::synchro
