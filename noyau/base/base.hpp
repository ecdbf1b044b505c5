#pragma once
// The one shared connection of the process and the only way to reach it: avec_base locks it,
// runs the work, and maps every failure to an Erreur without ever leaving the connection in a
// transaction or the lock unusable.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>

#include "noyau/base/connexion.hpp"
#include "noyau/erreur.hpp"

namespace zarn {

inline constexpr const char* FICHIER_BASE = "zarn.sqlite";

class BasePartagee {
 public:
  BasePartagee() = default;
  explicit BasePartagee(std::unique_ptr<Connexion> c);

  bool valide() const noexcept { return etat_ != nullptr; }

  struct Etat {
    std::mutex verrou;
    std::atomic<std::thread::id> detenteur{};
    std::unique_ptr<Connexion> connexion;
    std::filesystem::path chemin;  // the file, empty for a database without one
    // Whole-file copies run one at a time under `copies`, on a connection of their own kept
    // open, never under `verrou`; `version_copiee` is that connection's PRAGMA data_version that
    // the newest copy holds, none before the first copy or decision.
    std::mutex copies;
    std::unique_ptr<Connexion> connexion_copies;
    std::optional<std::int64_t> version_copiee;
  };
  std::shared_ptr<Etat> etat_;
};

// A connection of its own on the shared database's file, for long work that must not hold the
// lock (whole-file copies, a project export): each of its transactions reads the database as
// the shared connection last committed it. It only ever reads the live database: a write
// through it would race the shared connection's. Runs no migration (the file is migrated).
Resultat<std::unique_ptr<Connexion>> ouvrir_a_part(const BasePartagee& base);

// Joins the data directory and zarn.sqlite, opens it and migrates it to the current version.
Resultat<BasePartagee> ouvrir_base(const std::filesystem::path& donnees);
// The same for any database file (temporary project databases).
Resultat<BasePartagee> ouvrir_base_fichier(const std::filesystem::path& fichier);

namespace detail {

template <class R>
struct Rang {
  using Valeur = R;
  static Resultat<R> emballer(R&& r) { return Resultat<R>(std::move(r)); }
};
template <class T>
struct Rang<Resultat<T>> {
  using Valeur = T;
  static Resultat<T> emballer(Resultat<T>&& r) { return std::move(r); }
};

// Non-template part: lock, run, map exceptions, roll back, release statements, log.
class Appel {
 public:
  virtual void lancer(Connexion& c) = 0;
  virtual const Erreur* erreur_rendue() const = 0;
  virtual bool reussi() const = 0;

 protected:
  ~Appel() = default;
};
std::optional<Erreur> executer(const BasePartagee& base, Appel& appel);

}  // namespace detail

// Runs travail(Connexion&) under the lock. travail returns Resultat<T>, a plain T, or void.
template <class F>
auto avec_base(const BasePartagee& base, F&& travail) {
  using R = std::invoke_result_t<F&, Connexion&>;
  if constexpr (std::is_void_v<R>) {
    return avec_base(base, [&](Connexion& c) -> Resultat<void> {
      travail(c);
      return {};
    });
  } else {
    using Valeur = typename detail::Rang<R>::Valeur;
    struct Appel final : detail::Appel {
      F& f;
      std::optional<Resultat<Valeur>> r;
      explicit Appel(F& f_) : f(f_) {}
      void lancer(Connexion& c) override { r.emplace(detail::Rang<R>::emballer(f(c))); }
      const Erreur* erreur_rendue() const override { return r && !r->has_value() ? &r->error() : nullptr; }
      bool reussi() const override { return r && r->has_value(); }
    } appel(travail);
    if (auto e = detail::executer(base, appel)) return Resultat<Valeur>(Echec(std::move(*e)));
    return std::move(*appel.r);
  }
}

// A write transaction (BEGIN IMMEDIATE), rolled back unless validated.
class TransactionEcriture {
 public:
  explicit TransactionEcriture(Connexion& c);
  ~TransactionEcriture();
  TransactionEcriture(const TransactionEcriture&) = delete;
  TransactionEcriture& operator=(const TransactionEcriture&) = delete;
  void valider();

 private:
  Connexion& c_;
  bool ouverte_ = true;
};

// A write that must nest in a caller's transaction when there is one: a SAVEPOINT inside a
// transaction, BEGIN IMMEDIATE outside. Undone unless validated; undoing rolls back only the
// writes made since it began, and leaves the caller's transaction open.
class PointDeReprise {
 public:
  explicit PointDeReprise(Connexion& c);
  ~PointDeReprise();
  PointDeReprise(const PointDeReprise&) = delete;
  PointDeReprise& operator=(const PointDeReprise&) = delete;
  void valider();

 private:
  Connexion& c_;
  bool imbrique_;
  bool ouvert_ = true;
};

}  // namespace zarn
