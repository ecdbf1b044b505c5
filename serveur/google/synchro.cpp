/*
 * Runs the Google synchronisation for a request, for the background loop and once more at
 * shutdown. All three go through synchroniser_google, which claims `en_cours` so that one run goes
 * at a time, lets executer_run do the exchange, then records the outcome in the shared state. The
 * loop's thread alternates between deciding on a run and waiting on `reveil`, carrying its memory
 * from turn to turn. Shutdown stops that thread before trying a last, shorter run, all under one
 * deadline.
 */
#include "serveur/google/synchro.hpp"

#include <exception>
#include <utility>

#include "noyau/echeance.hpp"
#include "noyau/environnement.hpp"
#include "noyau/fichier_zarn/export.hpp"
#include "noyau/journal.hpp"
#include "noyau/synchro/cycle.hpp"
#include "noyau/synchro/effacement.hpp"
#include "noyau/synchro/etat.hpp"
#include "noyau/synchro/google/transport_drive.hpp"
#include "serveur/google/connexion.hpp"
#include "serveur/google/copies.hpp"
#include "serveur/google/verification_cle.hpp"
#include "serveur/http/requete.hpp"

namespace zarn::google {

namespace {

constexpr const char* CIBLE = "zarn_serveur::google";

// Clears the running flag however the run ends.
struct FinRun {
  std::atomic<bool>& drapeau;
  ~FinRun() { drapeau.store(false); }
};

// What a run that got through the cycle hands to the state.
struct IssueRun {
  std::uint64_t conflits = 0;
  // Absent when the list was not read, in a short run or after a failure; the state then keeps the
  // list it had.
  std::optional<std::vector<synchro::Appareil>> appareils;
  std::optional<std::uint64_t> espace;
  bool en_attente = false;
  std::optional<std::string> appareil;
  bool effacement_fini = false;  // an erase that waited on its mark ended: nothing else ran
};

// The client lives only as long as the run, so a renewed token not stored here would be lost with
// it.
void ranger_renouvellement(EtatGoogle& etat, const ClientDrive& client) {
  if (client.renouvellement_change && etat.coffre)
    (void)etat.coffre->ecrire_coffre(ENTREE_RENOUVELLEMENT_GOOGLE, client.renouvellement);
}

// With `complet` false, the run exchanges changes but skips the .zarn copies, the device list and
// the space used.
ResultatGoogle<IssueRun> executer_run(EtatGoogle& etat, const SourceBase& source, service::DelaisService delais,
                                      bool complet) {
  auto client = client_drive(etat, delais);
  if (!client) return tl::unexpected(client.error());
  auto echec = [&](const Erreur& e) -> ResultatGoogle<IssueRun> {
    // The token is stored before the failure is mapped: the mapping can sign the account out, and
    // a token written afterwards would undo that.
    ranger_renouvellement(etat, *client);
    return tl::unexpected(code_erreur_drive(etat, e, source));
  };
  // A Drive this device left is forgotten first: a run never goes with its position.
  if (etat.drive_a_oublier.load()) oublier_drive(etat, source);
  // Read again because forgetting can fail and leave the flag up; the run then ends before any
  // Drive exchange.
  if (etat.drive_a_oublier.load()) return tl::unexpected(std::string("interne"));
  const auto cle = verifier_cle_google(etat, *client);
  if (!cle) return echec(cle.error());
  std::string compte;
  {
    // Copied out so that the lock is released before the Drive calls.
    std::lock_guard l(etat.verrou);
    compte = etat.donnees.sub.value_or("");
  }
  // An erase waiting on its mark ends here, with the mark alone: nothing is received or sent (the
  // Drive would be filled again), and the author is signed out.
  const auto fini = avec_source(source, [&](Connexion& c) {
    // A transport is tied to one database connection, so each avec_source block builds its own.
    TransportDrive transport(*client, c);
    transport.poser_compte(compte);
    return synchro::terminer_effacement(c, *cle, transport);
  });
  if (!fini) return echec(fini.error());
  if (*fini) {
    ranger_renouvellement(etat, *client);
    IssueRun issue;
    issue.effacement_fini = true;
    return issue;
  }
  const auto bilan = avec_source(source, [&](Connexion& c) {
    // As the engine's own cycle connection: the receive's statement journals stay in memory.
    if (source.chemin_base) c.exec("PRAGMA temp_store = MEMORY");
    TransportDrive transport(*client, c);
    transport.poser_compte(compte);
    return synchro::synchroniser_drive(c, *cle, transport, etat.genre, maintenant_ms(), etat.lot_reception);
  });
  if (!bilan) return echec(bilan.error());

  IssueRun issue;
  issue.conflits = bilan->reception.conflits;
  // The changes have been exchanged by now, so a failure in these extras is logged or dropped and
  // does not fail the run.
  if (complet) {
    auto copies = avec_source(source, [&](Connexion& c) { return envoyer_copies(c, *client, *cle, maintenant_ms()); });
    if (!copies) journal::avert(CIBLE, "copies .zarn non envoyées : " + affichage_erreur(copies.error()));
    if (auto appareils = lire_appareils(*client)) issue.appareils = std::move(*appareils);
    if (auto espace = espace_utilise(*client)) issue.espace = *espace;
  }
  ranger_renouvellement(etat, *client);
  // Counted after the exchange, so changes still unsent show as waiting; a count that fails is
  // taken as none.
  issue.en_attente = compter_en_attente(source).value_or(false);
  if (auto id = avec_source(source, [](Connexion& c) { return synchro::identifiant_appareil(c); }))
    issue.appareil = std::move(*id);
  return issue;
}

void noter_issue(EtatGoogle& etat, IssueRun issue) {
  std::lock_guard l(etat.verrou);
  auto& d = etat.donnees;
  d.erreur.reset();
  d.en_attente = issue.en_attente;
  // Adds up until acknowledged: 2 conflicts not yet seen and 1 from this run make 3.
  d.conflits += issue.conflits;
  const auto avant = std::exchange(d.derniere_synchro, maintenant_ms());
  if (issue.appareils) {
    d.appareils.clear();
    // If this device's identifier could not be read, no entry is marked as this one.
    for (auto& a : *issue.appareils)
      d.appareils.push_back({std::move(a.genre), a.vu_ms, issue.appareil && a.id == *issue.appareil});
  }
  if (issue.espace) d.espace_octets = issue.espace;
  // The time the file keeps is the one shown: a restart shows the same.
  if (!enregistrer_google_json(etat, d)) {
    // Only the time goes back; the conflicts, devices and space from this run stay.
    // synchroniser_google still returns success.
    d.derniere_synchro = avant;
    d.erreur = "interne";
  }
}

// Both parts in seconds, or nothing at all: "5,60" waits 5 s first, then 60 s per turn. "0,60" is
// accepted, while "5" and "5,0" are refused, since a turn of 0 would leave the loop no pause.
std::optional<ReglesBoucle> regles_de(const std::optional<std::string>& texte) {
  if (!texte) return std::nullopt;
  const std::string_view t(*texte);
  const auto virgule = t.find(',');
  if (virgule == std::string_view::npos) return std::nullopt;
  const auto premiere = http::entier_decimal(t.substr(0, virgule));
  const auto tour = http::entier_decimal(t.substr(virgule + 1));
  if (!premiere || !tour || *premiere < 0 || *tour <= 0) return std::nullopt;
  ReglesBoucle r;
  r.premiere_attente = std::chrono::seconds(*premiere);
  r.tour = std::chrono::seconds(*tour);
  return r;
}

}  // namespace

ResultatGoogle<void> synchroniser_google(EtatGoogle& etat, const SourceBase& source, service::DelaisService delais,
                                         bool complet) {
  // The claim comes before the guard is built: a refused caller returns here and cannot clear the
  // flag of the run in progress. Its refusal is not recorded in the state either.
  if (etat.en_cours.exchange(true)) return tl::unexpected(std::string("deja_en_cours"));
  FinRun fin{etat.en_cours};
  // Starts as a failure, so an exception leaves "interne" as the outcome.
  ResultatGoogle<IssueRun> issue = tl::unexpected(std::string("interne"));
  try {
    issue = executer_run(etat, source, delais, complet);
  } catch (const std::exception& e) {
    journal::erreur(CIBLE, "synchronisation Google interrompue", {{"erreur", e.what()}});
  }
  if (!issue) {
    noter_erreur_google(etat, issue.error());
    return tl::unexpected(issue.error());
  }
  // The erase is done: the sign-out it waited for.
  if (issue->effacement_fini) {
    // noter_issue is skipped on this path, so an erase does not count as a successful
    // synchronisation with a new time.
    if (auto sortie = deconnecter_google(etat, source); !sortie) {
      const std::string code(message_erreur(sortie.error()).code);
      noter_erreur_google(etat, code);
      return tl::unexpected(code);
    }
    return {};
  }
  noter_issue(etat, std::move(*issue));
  return {};
}

Resultat<bool> compter_en_attente(const SourceBase& source) {
  return avec_source(source, [](Connexion& c) { return synchro::changements_en_attente(c, synchro::Voie::Drive); });
}

TacheGoogle::TacheGoogle(EtatGooglePartage etat, SourceBase source, ReglesBoucle regles)
    : etat_(std::move(etat)), source_(std::move(source)), regles_(regles) {
  // Started in the body, once the members that boucle reads are set.
  fil_ = std::thread([this] { boucle(); });
}

TacheGoogle::~TacheGoogle() { arreter(); }

// Ends the waits, then blocks until a run in progress returns; `arret`, which cuts Drive work
// short, is not raised here. The joinable check lets the destructor call this again after
// arreter_google.
void TacheGoogle::arreter() {
  etat_->reveil.terminer();
  if (fil_.joinable()) fil_.join();
}

void TacheGoogle::boucle() {
  auto& e = *etat_;
  // A wake-up does not shorten the first wait; it stays pending for the first turn's wait.
  if (e.reveil.attendre_fin(regles_.premiere_attente)) return;
  MemoireBoucle memoire;
  for (;;) {
    // A run started by a route makes this turn wait without deciding anything, and the memory
    // stays as it was.
    if (google_connecte(e) && !e.en_cours.load()) {
      bool en_attente = false;
      try {
        en_attente = compter_en_attente(source_).value_or(false);
      } catch (const std::exception&) {
        en_attente = false;
      }
      {
        // Updated even when no run follows, so the status can show waiting changes between runs.
        std::lock_guard l(e.verrou);
        e.donnees.en_attente = en_attente;
      }
      const auto tour = decider_tour(memoire, en_attente, std::chrono::steady_clock::now(), regles_);
      memoire = tour.memoire;
      if (tour.lancer) {
        auto issue = synchroniser_google(e, source_, DELAI_DRIVE, true);
        if (!issue && issue.error() != "deja_en_cours")
          journal::info(CIBLE, "synchronisation Google en échec", {{"code", issue.error()}});
        // The clock is read again because the run may have been long. A route that claimed the
        // flag just after the check above gives "deja_en_cours", which counts here as a failure
        // but not as offline.
        memoire = apres_run(memoire, std::chrono::steady_clock::now(), issue.has_value(),
                            !issue && issue.error() == "hors_ligne");
      }
    }
    switch (e.reveil.attendre(regles_.tour)) {
      case FinAttente::Fin: return;
      // A wake-up only changes the memory; the next turn still goes through decider_tour.
      case FinAttente::Reveil: memoire = apres_reveil(memoire); break;
      case FinAttente::Delai: break;
    }
  }
}

// An unset or malformed variable gives the default rules as a whole, never one value from each.
ReglesBoucle regles_boucle_du_demarrage() {
  return regles_de(lire_variable("ZARN_GOOGLE_BOUCLE_S")).value_or(ReglesBoucle{});
}

void arreter_google(EtatGoogle& etat, TacheGoogle* tache, const SourceBase& source,
                    std::chrono::steady_clock::time_point echeance) {
  // The one deadline: whatever Drive exchange is still going then (the loop's run, the last run,
  // a token refresh) stops.
  sous_echeance(etat.arret, echeance, [&] {
    // The loop goes first, since its run would hold `en_cours` and have the last one refused.
    // Waiting for it can use up the time, hence the clock check that follows.
    if (tache) tache->arreter();
    if (std::chrono::steady_clock::now() < echeance && google_connecte(etat) &&
        compter_en_attente(source).value_or(false)) {
      auto issue = synchroniser_google(etat, source, DELAI_DRIVE_ARRET, false);
      if (!issue) journal::info(CIBLE, "dernière synchronisation Google en échec", {{"code", issue.error()}});
    }
  });
}

}  // namespace zarn::google
