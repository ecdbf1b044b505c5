/*
 * Erases a remote store and carries the erasure through to its end, even when it is interrupted.
 * effacer_magasin receives what the store still holds, notes the erasure locally, has the store
 * deleted and then sends a mark: a sealed packet holding no change. The mark owed is kept in the
 * database with its account and whether a sign-out is to follow, so terminer_effacement can take
 * up an unfinished erasure later. The remaining functions drop that sign-out, or prepare the local
 * state when another device did the erasing.
 */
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

// The order matters: changes are received while the store still has them, and the mark is noted as
// owed before the deletion, so that a stop just after it does not lose the mark. The sign-out is
// asked for only in a second writing, once the deletion has succeeded.
Resultat<void> effacer_magasin(Connexion& c, const CleCompte& cle, TransportPaquets& transport, std::size_t lot,
                               const SuppressionDistante& supprimer, const NoteEffacement& aussi) {
  const std::string& compte = transport.compte();
  const Voie voie = transport.voie();
  const std::string magasin(nom_voie(voie));
  TRY(recevoir_avant_effacement(c, cle, transport, lot));
  TRY(noter_effacement(c, voie, aussi, compte));
  if (auto supprime = supprimer(); !supprime) {
    const Erreur& e = supprime.error();
    // Being offline is the one failure that leaves the outcome unknown, since the request may have
    // arrived and its answer been lost. It gets its own cause; other errors go back as they are.
    if (e.genre != Erreur::Genre::Synchro || e.cause != CauseSynchro::HorsLigne) return supprime;
    journal::avert(CIBLE, "effacement sans réponse : le magasin a peut-être été vidé",
                   {{"magasin", magasin}, {"erreur", affichage_erreur(e)}});
    return Echec(Erreur::synchro("effacement sans réponse : " + e.texte, CauseSynchro::EffacementIncertain));
  }
  journal::info(CIBLE, "magasin effacé", {{"magasin", magasin}});
  // Emptied: the erase ends only once the mark is there, then with the sign-out.
  TRY(ecrire_marque_effacement(c, voie, {compte, true}));
  // The store is already empty at this point. The mark stays owed with its sign-out, and the
  // separate cause tells the caller that only the end is left to do.
  if (auto marque = envoyer_marque_effacement(c, cle, transport); !marque) {
    journal::avert(CIBLE, "marque d'effacement pas encore envoyée : effacement inachevé",
                   {{"magasin", magasin}, {"erreur", affichage_erreur(marque.error())}});
    return Echec(
        Erreur::synchro("marque d'effacement non envoyée : " + marque.error().texte, CauseSynchro::EffacementInacheve));
  }
  return {};
}

Resultat<void> recevoir_avant_effacement(Connexion& c, const CleCompte& cle, TransportPaquets& transport,
                                         std::size_t lot) {
  auto recu = recevoir_changements(c, cle, transport, lot);
  if (recu) return {};
  const Erreur& e = recu.error();
  // Content that cannot be opened does not hold up the erasure. Any other failure, such as being
  // offline, stops it before anything is noted or deleted.
  if (e.genre != Erreur::Genre::Synchro ||
      (e.cause != CauseSynchro::CleInvalide && e.cause != CauseSynchro::PaquetIllisible))
    return Echec(e);
  journal::avert(CIBLE, "magasin illisible avant son effacement : effacé sans avoir été reçu",
                 {{"magasin", std::string(nom_voie(transport.voie()))}, {"erreur", affichage_erreur(e)}});
  return {};
}

Resultat<void> noter_effacement(Connexion& c, Voie v, const NoteEffacement& aussi, std::string_view compte) {
  return sans_exception([&]() -> Resultat<void> {
    // The writes stand or fall together: an early return from any of them leaves before valider(),
    // so the mark is not owed without the resending that goes with it, nor the reverse.
    PointDeReprise ecriture(c);
    TRY(tout_renvoyer(c, v));
    TRY(ecrire_marque_effacement(c, v, {std::string(compte), false}));
    if (aussi) TRY(aussi(c));
    ecriture.valider();
    return {};
  });
}

namespace {

// Whether the mark owed (if any) is this account's store's.
bool pour_ce_compte(const MarqueEffacement& m, const TransportPaquets& transport) {
  // An account left empty on either side matches: a mark for "a" is held back from a transport for
  // "b", but goes to one that names no account.
  return m.compte.empty() || transport.compte().empty() || m.compte == transport.compte();
}

}  // namespace

// Success does not mean that a mark was sent: with none owed, or one owed to another account, it
// returns without sending and the stored mark is left as it was.
Resultat<void> envoyer_marque_effacement(Connexion& c, const CleCompte& cle, TransportPaquets& transport) {
  const Voie voie = transport.voie();
  const auto marque = TRY(lire_marque_effacement(c, voie));
  if (!marque) return {};
  if (!pour_ce_compte(*marque, transport)) {
    journal::info(CIBLE, "marque d'effacement gardée pour le compte effacé : pas envoyée à celui-ci",
                  {{"magasin", std::string(nom_voie(voie))}});
    return {};
  }
  const std::string appareil = TRY(identifiant_appareil(c));
  auto scelle = TRY(sceller_paquet(cle.donnees, MARQUE, appareil));
  TRY(transport.envoyer_paquet(PaquetSortant{appareil, std::move(scelle)}));
  // Comes after the sending: a failure in between leaves the mark owed and it is sent a second
  // time, where the opposite order could lose it.
  TRY(devoir_marque_effacement(c, voie, false));
  journal::info(CIBLE, "marque d'effacement envoyée", {{"magasin", std::string(nom_voie(voie))}});
  return {};
}

// True means that the mark has gone and the sign-out may follow; false means that there was no
// erasure to finish for this account.
Resultat<bool> terminer_effacement(Connexion& c, const CleCompte& cle, TransportPaquets& transport) {
  const Voie voie = transport.voie();
  const auto marque = TRY(lire_marque_effacement(c, voie));
  if (!marque || !marque->sortie || !pour_ce_compte(*marque, transport)) return false;
  if (auto envoi = envoyer_marque_effacement(c, cle, transport); !envoi) {
    const Erreur& e = envoi.error();
    // A refused session keeps its own cause so that the caller can tell it apart; other failures
    // become EffacementInacheve, and the next call tries again.
    if (e.genre == Erreur::Genre::Synchro && e.cause == CauseSynchro::SessionRefusee) return Echec(e);
    return Echec(Erreur::synchro("marque d'effacement non envoyée : " + e.texte, CauseSynchro::EffacementInacheve));
  }
  journal::info(CIBLE, "effacement achevé", {{"magasin", std::string(nom_voie(voie))}});
  return true;
}

Resultat<void> renoncer_sortie_effacement(Connexion& c, Voie v) {
  auto marque = TRY(lire_marque_effacement(c, v));
  if (!marque || !marque->sortie) return {};
  // Only the sign-out is given up. The mark itself stays stored, so envoyer_marque_effacement can
  // still send it, while terminer_effacement now answers false.
  marque->sortie = false;
  return ecrire_marque_effacement(c, v, *marque);
}

// Changes local state only and sends nothing itself. The three steps share one savepoint, so a
// failure in one does not leave the others applied, and the journal line is written only after
// they are validated.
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
