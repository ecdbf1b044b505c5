#include "serveur/compte/synchro.hpp"

#include <mutex>
#include <utility>

#include "noyau/echeance.hpp"
#include "noyau/fichier_zarn/export.hpp"
#include "noyau/journal.hpp"
#include "noyau/synchro/cle.hpp"
#include "noyau/synchro/cycle.hpp"
#include "noyau/synchro/effacement.hpp"
#include "noyau/synchro/etat.hpp"
#include "noyau/synchro/transport_nuage.hpp"
#include "serveur/compte/operations.hpp"

namespace zarn::compte {

namespace {

constexpr const char* CIBLE = "zarn_serveur::compte";

// Clears the running flag however the run ends.
struct FinRun {
  std::atomic<bool>& drapeau;
  ~FinRun() { drapeau.store(false); }
};

ResultatCompte<synchro::CleCompte> cle_du_compte(EtatCompte& etat, synchro::ClientNuage& client) {
  if (auto phrase = etat.coffre->lire_coffre(ENTREE_CLE))
    if (auto cle = synchro::lire_phrase_secours(*phrase)) return std::move(*cle);
  // No readable key here: only an account that holds no data yet may get a new one.
  auto compte = synchro::lire_compte(client);
  if (!compte) return tl::unexpected(code_erreur_compte(etat, compte.error()));
  if (compte->octets != 0) return tl::unexpected(std::string("cle_absente"));
  auto cle = synchro::nouvelle_cle_compte();
  if (!cle) return tl::unexpected(std::string("interne"));
  const std::string phrase = synchro::phrase_de_cle(*cle);
  if (phrase.empty()) return tl::unexpected(std::string("interne"));
  if (!etat.coffre->ecrire_coffre(ENTREE_CLE, phrase)) return tl::unexpected(std::string("coffre"));
  return std::move(*cle);
}

// What a run that got through hands back: the cycle's outcome, or an erase it ended.
struct IssueRunCompte {
  synchro::BilanSynchro bilan;
  bool effacement_fini = false;
};

ResultatCompte<IssueRunCompte> executer_run(EtatCompte& etat, const std::optional<std::filesystem::path>& chemin_base,
                                            bool lire_compte_apres) {
  if (!relire_connexion(etat)) return tl::unexpected(std::string("pas_connecte"));
  // The run's own copy of the account's client: no lock is held while packets travel, so the
  // agent's relay and the other account requests go on meanwhile; a renewal goes through the
  // account, which keeps the new pair.
  auto client = client_compte(etat);
  if (!client) return tl::unexpected(client.error());
  auto cle = cle_du_compte(etat, *client);
  if (!cle) return tl::unexpected(cle.error());

  // A connection of its own: the studio keeps its own while packets travel.
  Resultat<synchro::BilanSynchro> cycle = Echec(Erreur::interne("base sans fichier"));
  if (chemin_base) {
    auto connexion = synchro::ouvrir_connexion_cycle(*chemin_base);
    if (!connexion) {
      cycle = Echec(connexion.error());
    } else {
      std::string compte;
      {
        std::lock_guard l(etat.verrou);
        compte = etat.infos.email.value_or("");
      }
      // An erase waiting on its mark ends here, with the mark alone: nothing is received or sent
      // (the store would be filled again), and the author is signed out.
      synchro::TransportNuage transport(*client, synchro::dossier_de_la_base(**connexion));
      transport.poser_compte(compte);
      auto fini = synchro::terminer_effacement(**connexion, *cle, transport);
      if (!fini) return tl::unexpected(code_erreur_compte(etat, fini.error()));
      if (*fini) return IssueRunCompte{{}, true};
      cycle = synchro::synchroniser(**connexion, *cle, transport, etat.lot_reception);
    }
  }
  if (lire_compte_apres) {
    if (auto compte = synchro::lire_compte(*client)) {
      std::lock_guard l(etat.verrou);
      etat.infos.email = compte->email;
      etat.infos.credits = compte->credits;
    }
  }
  if (!cycle) return tl::unexpected(code_erreur_compte(etat, cycle.error()));
  return IssueRunCompte{std::move(*cycle), false};
}

}  // namespace

ResultatCompte<synchro::BilanSynchro> synchroniser_compte(EtatCompte& etat,
                                                          const std::optional<std::filesystem::path>& chemin_base,
                                                          bool lire_compte_apres) {
  if (etat.en_cours.exchange(true)) return tl::unexpected(std::string("deja_en_cours"));
  FinRun fin{etat.en_cours};
  // The service ended a sign-in (code_erreur_compte forgot the tokens, here or at the relay): the
  // store is left before anything else, and a run never goes with the position of a store left.
  if (chemin_base) oublier_service_refuse(etat, SourceBase{chemin_base, {}});
  auto issue = etat.service_refuse.load() ? ResultatCompte<IssueRunCompte>(tl::unexpected(std::string("interne")))
                                          : executer_run(etat, chemin_base, lire_compte_apres);
  if (chemin_base) oublier_service_refuse(etat, SourceBase{chemin_base, {}});
  {
    std::lock_guard l(etat.verrou);
    if (!issue) {
      etat.infos.erreur = issue.error();
      return tl::unexpected(issue.error());
    }
  }
  // The erase is done: the sign-out it waited for.
  if (issue->effacement_fini) {
    if (auto sortie = deconnecter_compte(etat, SourceBase{chemin_base, {}}); !sortie) {
      const std::string code(message_erreur(sortie.error()).code);
      noter_erreur(etat, code);
      return tl::unexpected(code);
    }
    return issue->bilan;
  }
  // The time the file keeps is the one shown: a restart shows the same.
  const auto quand = maintenant_ms();
  if (!enregistrer_compte(etat, [&](DonneesCompte& d) {
        d.erreur.reset();
        d.derniere_synchro = quand;
      }))
    noter_erreur(etat, "interne");
  return issue->bilan;
}

TacheCompte::TacheCompte(EtatComptePartage etat, std::optional<std::filesystem::path> chemin_base)
    : etat_(std::move(etat)), chemin_base_(std::move(chemin_base)) {
  fil_ = std::thread([this] { boucle(); });
}

TacheCompte::~TacheCompte() { arreter(); }

void TacheCompte::arreter() {
  etat_->reveil.terminer();
  if (fil_.joinable()) fil_.join();
}

void TacheCompte::boucle() {
  auto& e = *etat_;
  // A wake-up does not end the first wait; it stays pending for the one after the first run.
  if (e.reveil.attendre_fin(e.temps.premiere_attente)) return;
  for (;;) {
    if (chemin_base_) oublier_service_refuse(e, SourceBase{chemin_base_, {}});
    if (relire_connexion(e) && !e.en_cours.load()) {
      auto issue = synchroniser_compte(e, chemin_base_, false);
      if (!issue && issue.error() != "deja_en_cours")
        journal::info(CIBLE, "synchronisation du compte en échec", {{"code", issue.error()}});
    }
    if (e.reveil.attendre(e.temps.periode) == FinAttente::Fin) return;
  }
}

namespace {

// Whether rows changed here wait to be sent to the service.
bool changements_en_attente(const std::filesystem::path& chemin_base) {
  auto c = synchro::ouvrir_connexion_cycle(chemin_base);
  if (!c) return false;
  return synchro::changements_en_attente(**c, synchro::Voie::Nuage).value_or(false);
}

}  // namespace

void arreter_compte(EtatCompte& etat, TacheCompte* tache, const std::optional<std::filesystem::path>& chemin_base,
                    std::chrono::steady_clock::time_point echeance) {
  // The one deadline: whatever exchange is still going then (the loop's run, the last run) stops.
  sous_echeance(etat.arret, echeance, [&] {
    if (tache) tache->arreter();
    if (chemin_base && std::chrono::steady_clock::now() < echeance && relire_connexion(etat) &&
        changements_en_attente(*chemin_base)) {
      auto issue = synchroniser_compte(etat, chemin_base, false);
      if (!issue) journal::info(CIBLE, "dernière synchronisation du compte en échec", {{"code", issue.error()}});
    }
  });
}

}  // namespace zarn::compte
