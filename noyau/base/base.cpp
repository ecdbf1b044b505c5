/*
 * Opens and migrates the database, then runs work on its shared connection one caller at a time.
 * Each piece of work passes through executer, which turns exceptions into an Erreur, releases
 * statements, and rolls back what is still open before the lock goes. The two transaction guards
 * are meant for use inside that work: they undo their writes on destruction unless valider
 * succeeded.
 */
#include "noyau/base/base.hpp"

#include <sqlite3.h>

#include "noyau/base/controles_en_liste.hpp"
#include "noyau/base/migrations.hpp"
#include "noyau/fil_reseau.hpp"
#include "noyau/journal.hpp"

namespace zarn {

namespace {

constexpr const char* CIBLE = "zarn_noyau::base";

// Never leaves the shared connection inside a transaction: the next request would find it.
void annuler_transaction(Connexion& c) {
  if (!c.dans_transaction()) return;
  int rc = sqlite3_exec(c.poignee(), "ROLLBACK", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK)
    journal::erreur(CIBLE, "annulation de la transaction impossible",
                    {{"detail", sqlite3_errmsg(c.poignee())}, {"code", std::to_string(rc)}});
}

// SQLite refuses a COMMIT as busy while a statement of the connection still writes: a fault of
// this program, said as one, not as the lock of another program it reads like.
void terminer_transaction(Connexion& c) {
  try {
    c.exec("COMMIT");
  } catch (const SQLite::Exception& e) {
    // The mask reduces an extended code to its primary one: 517 & 0xFF is 5, SQLITE_BUSY. A busy
    // error with no write in progress is passed on unchanged.
    if ((e.getErrorCode() & 0xFF) != SQLITE_BUSY || !ecriture_en_cours(c)) throw;
    throw SQLite::Exception("validation refusée : une instruction qui écrit est restée en cours", SQLITE_MISUSE);
  }
}

void consigner(const Erreur& e) {
  using G = Erreur::Genre;
  // Other kinds of error still reach the caller, but leave no line in the log.
  if (e.genre != G::Base && e.genre != G::Interne && e.genre != G::Migration) return;
  journal::erreur(CIBLE, "échec d'un travail sur la base",
                  {{"erreur", affichage_erreur(e)}, {"code_sql", std::to_string(e.code_sql)}});
}

}  // namespace

BasePartagee::BasePartagee(std::unique_ptr<Connexion> c) : etat_(std::make_shared<Etat>()) {
  if (c) {
    const char* fichier = sqlite3_db_filename(c->poignee(), "main");
    if (fichier) etat_->chemin = fichier;
  }
  etat_->connexion = std::move(c);
}

Resultat<std::unique_ptr<Connexion>> ouvrir_a_part(const BasePartagee& base) {
  if (!base.etat_ || base.etat_->chemin.empty()) return Echec(Erreur::interne("base sans fichier"));
  return ouvrir_connexion(base.etat_->chemin);
}

Resultat<BasePartagee> ouvrir_base_fichier(const std::filesystem::path& fichier) {
  auto c = ouvrir_connexion(fichier);
  if (!c) {
    journal::erreur(CIBLE, "ouverture de la base impossible", {{"erreur", affichage_erreur(c.error())}});
    return Echec(c.error());
  }
  // Unlike the steps below, a failed migration stops the opening.
  TRY(migrer(**c));
  // Both only speed things up: a database that another program keeps busy, or a full disk,
  // opens all the same, as it was.
  if (auto r = creer_index_de_la_base(**c); !r)
    journal::avert(CIBLE, "index de la base non créés", {{"erreur", affichage_erreur(r.error())}});
  if (auto r = reecrire_controles_en_liste(**c); !r)
    journal::avert(CIBLE, "contrôles en liste non réécrits", {{"erreur", affichage_erreur(r.error())}});
  return BasePartagee(std::move(*c));
}

Resultat<BasePartagee> ouvrir_base(const std::filesystem::path& donnees) {
  return ouvrir_base_fichier(donnees / FICHIER_BASE);
}

namespace detail {

std::optional<Erreur> executer(const BasePartagee& base, Appel& appel) {
  verifier_hors_fil_reseau("la base");
  if (!base.etat_ || !base.etat_->connexion) return Erreur::interne("base non ouverte");
  auto& etat = *base.etat_;
  // A closure calling avec_base again on the same thread would wait on itself forever.
  if (etat.detenteur.load() == std::this_thread::get_id())
    return Erreur::interne("avec_base appelé alors que le verrou est déjà tenu par ce fil");
  std::lock_guard verrou(etat.verrou);
  etat.detenteur.store(std::this_thread::get_id());
  Connexion& c = *etat.connexion;
  std::optional<Erreur> echec;
  try {
    appel.lancer(c);
  } catch (const SQLite::Exception& e) {
    echec = erreur_sql(e);
  } catch (const std::exception& e) {
    echec = Erreur::interne(e.what());
  } catch (...) {
    echec = Erreur::interne("exception inconnue");
  }
  c.liberer_requetes();
  // Work that reports success with a transaction open becomes an error, because the rollback below
  // discards its writes.
  if (!echec && appel.reussi() && c.dans_transaction()) echec = Erreur::interne("transaction laissée ouverte");
  annuler_transaction(c);
  // Cleared while the lock is still held: done later, it could erase the id of the next holder.
  etat.detenteur.store(std::thread::id{});
  if (echec)
    consigner(*echec);
  else if (const Erreur* e = appel.erreur_rendue())
    consigner(*e);
  return echec;
}

}  // namespace detail

// IMMEDIATE takes the write lock now, so a busy database is reported here and not at the first
// write.
TransactionEcriture::TransactionEcriture(Connexion& c) : c_(c) { c_.exec("BEGIN IMMEDIATE"); }

TransactionEcriture::~TransactionEcriture() {
  // Calls sqlite3_exec directly because it does not throw, and checks first since SQLite may have
  // rolled back by itself after an error.
  if (ouverte_ && c_.dans_transaction()) sqlite3_exec(c_.poignee(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void TransactionEcriture::valider() {
  terminer_transaction(c_);
  // Reached only if COMMIT succeeded; otherwise the flag stays set and the destructor rolls back.
  ouverte_ = false;
}

PointDeReprise::PointDeReprise(Connexion& c) : c_(c), imbrique_(c.dans_transaction()) {
  c_.exec(imbrique_ ? "SAVEPOINT reprise" : "BEGIN IMMEDIATE");
}

PointDeReprise::~PointDeReprise() {
  if (!ouvert_ || !c_.dans_transaction()) return;
  // ROLLBACK TO undoes the writes but leaves the savepoint in place; RELEASE removes it. With
  // nested guards the shared name designates the innermost one.
  if (imbrique_)
    sqlite3_exec(c_.poignee(), "ROLLBACK TO reprise; RELEASE reprise", nullptr, nullptr, nullptr);
  else
    sqlite3_exec(c_.poignee(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void PointDeReprise::valider() {
  // Releasing inside a caller's transaction makes nothing permanent: the caller's own COMMIT still
  // decides.
  if (imbrique_)
    c_.exec("RELEASE reprise");
  else
    terminer_transaction(c_);
  ouvert_ = false;
}

}  // namespace zarn
