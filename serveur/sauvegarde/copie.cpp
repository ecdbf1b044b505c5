#include "serveur/sauvegarde/copie.hpp"

#include <sqlite3.h>

#include "noyau/environnement.hpp"
#include "noyau/journal.hpp"
#include "serveur/sauvegarde/dossier.hpp"

namespace zarn::sauvegarde {

namespace fs = std::filesystem;

namespace {

constexpr auto AGE_MAX = std::chrono::seconds(3600);

std::uint64_t total_changements(Connexion& c) {
  return static_cast<std::uint64_t>(sqlite3_total_changes64(c.poignee()));
}

// Backups may hold the author's whole work: owner-only, like the live database.
void restreindre(const fs::path& p) {
  std::error_code ec;
  fs::permissions(p, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace, ec);
}

}  // namespace

Resultat<void> sauvegarder_base(Connexion& c, const fs::path& dossier) {
  std::error_code ec;
  fs::create_directories(dossier, ec);
  if (ec) return Echec(Erreur::interne(ec.message()));
  fs::permissions(dossier, fs::perms::owner_all, fs::perm_options::replace, ec);
  try {
    auto& stamp = c.preparer("SELECT strftime('%Y%m%d-%H%M%f', 'now', 'localtime')");
    if (!stamp.executeStep()) return Echec(Erreur::base("horodatage vide"));
    std::string nom = "zarn-" + stamp.getColumn(0).getString() + ".sqlite";
    stamp.reset();
    auto chemin = (dossier / nom).string();
    if (!utf8_valide(chemin)) return Echec(Erreur::interne("chemin de sauvegarde illisible"));
    SQLite::Statement vacuum(c, "VACUUM INTO ?1");
    vacuum.bind(1, chemin);
    vacuum.exec();
    restreindre(chemin);
    SQLite::Statement point(c, "PRAGMA wal_checkpoint(TRUNCATE)");
    point.executeStep();
  } catch (const SQLite::Exception& e) {
    return Echec(erreur_sql(e));
  }
  return elaguer_sauvegardes(dossier);
}

Resultat<std::uint64_t> copier_si_ancienne(Connexion& c, const fs::path& dossier) {
  bool copier = true;
  if (auto liste = lister_sauvegardes(dossier); liste && !liste->empty()) {
    std::error_code ec;
    auto date = fs::last_write_time(liste->back(), ec);
    if (!ec) {
      auto maintenant = fs::file_time_type::clock::now();
      copier = maintenant >= date && maintenant - date > AGE_MAX;
    }
  }
  if (copier)
    if (auto r = sauvegarder_base(c, dossier); !r) return Echec(r.error());
  return total_changements(c);
}

Resultat<std::uint64_t> copier_si_changee(Connexion& c, const fs::path& dossier, std::uint64_t vus) {
  if (total_changements(c) != vus)
    if (auto r = sauvegarder_base(c, dossier); !r) return Echec(r.error());
  return total_changements(c);
}

TacheCopies::TacheCopies(CopieBase copie, std::chrono::steady_clock::duration intervalle)
    : copie_(std::move(copie)), intervalle_(intervalle), fil_([this] { boucle(); }) {}

TacheCopies::~TacheCopies() {
  {
    std::lock_guard l(verrou_);
    arret_ = true;
  }
  reveil_.notify_all();
  fil_.join();
}

void TacheCopies::boucle() {
  const auto dossier = copie_.dossier;
  std::uint64_t vus = 0;
  auto depart = avec_base(copie_.base, [&](Connexion& c) { return copier_si_ancienne(c, dossier); });
  if (depart) {
    vus = *depart;
  } else {
    journal::erreur("zarn_serveur", "copie du démarrage impossible", {{"erreur", affichage_erreur(depart.error())}});
  }
  for (;;) {
    {
      std::unique_lock l(verrou_);
      if (reveil_.wait_for(l, intervalle_, [this] { return arret_; })) return;
    }
    auto r = avec_base(copie_.base, [&](Connexion& c) { return copier_si_changee(c, dossier, vus); });
    if (r) vus = *r;
    else journal::erreur("zarn_serveur", "copie de fond impossible", {{"erreur", affichage_erreur(r.error())}});
  }
}

Resultat<Sauvegardes> sauvegarder_maintenant(Connexion& c, const fs::path& dossier) {
  TRY(sauvegarder_base(c, dossier));
  return etat_sauvegardes(dossier);
}

}  // namespace zarn::sauvegarde
