/*
 * Serves the interface's update requests on top of the shared MiseAJour state. An automatic check
 * first tries the result stored in derniere.json and runs a real check when that is missing,
 * unreadable or too old; changing the channel deletes the file. News comes from two places, the
 * program's own in `maj.nouveautes` and the active package's in the register, and marking it as
 * seen settles both. The follow-up record and the package store each have their own lock, held
 * while they are changed and saved.
 */
#include "serveur/mise_a_jour/demandes.hpp"

#include <chrono>
#include <fstream>
#include <sstream>
#include <system_error>

#include "noyau/fichier_atomique.hpp"
#include "noyau/journal.hpp"
#include "serveur/mise_a_jour/taches.hpp"

namespace zarn::maj {

namespace {

// An empty `annonce` is still a usable result: it stands for a check that succeeded with nothing
// to announce.
struct Derniere {
  std::uint64_t quand = 0;
  std::optional<Annonce> annonce;
};

// Any flaw in the file gives nothing, which makes the caller run a real check. The stored
// announcement passes the same field checks as a fresh one.
std::optional<Derniere> lire_derniere(const fs::path& fichier) {
  std::ifstream f(fichier, std::ios::binary);
  if (!f) return std::nullopt;
  std::ostringstream s;
  s << f.rdbuf();
  const auto j = json::lire(s.str());
  if (!j || !j->is_object()) return std::nullopt;
  const auto quand = j->find("quand");
  if (quand == j->end() || !quand->is_number_unsigned()) return std::nullopt;
  Derniere d{quand->get<std::uint64_t>(), std::nullopt};
  if (const auto a = j->find("annonce"); a != j->end() && !a->is_null()) {
    auto lue = lire_annonce_json(*a);
    if (!lue) return std::nullopt;
    d.annonce = std::move(*lue);
  }
  return d;
}

// A failed write is logged and goes no further, since the check itself has already succeeded.
void ecrire_derniere(const fs::path& dossier, std::uint64_t quand, const std::optional<Annonce>& annonce) {
  std::error_code ec;
  fs::create_directories(dossier, ec);
  json::JsonOrdonne j = json::JsonOrdonne::object();
  j["quand"] = quand;
  j["annonce"] = annonce ? json::JsonOrdonne(*annonce) : json::JsonOrdonne(nullptr);
  if (auto r = ecrire_fichier_atomique(dossier / "derniere.json", json::ecrire(j)); !r)
    journal::erreur("zarn_serveur::maj", "derniere.json non écrit", {{"erreur", affichage_erreur(r.error())}});
}

}  // namespace

std::uint64_t secondes_unix() {
  const auto s =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  // A clock set before 1970 gives 0; the cast would turn a negative count into a huge one.
  return s < 0 ? 0 : static_cast<std::uint64_t>(s);
}

EtatMiseAJour verifier_a_la_demande(MiseAJour& maj, bool automatique, std::uint64_t maintenant) {
  if (!automatique || !maj.plateforme || !maj.adresse) return verifier_mises_a_jour(maj);
  const fs::path dossier = maj.plateforme->dossier;
  EtatMiseAJour e;
  const auto stockee = lire_derniere(dossier / "derniere.json");
  // The first comparison guards the unsigned subtraction, which would wrap if the clock had gone
  // back. With `quand` at 1000000, a check at 1086399 (86399 s later) reuses the result and one at
  // 1086400 asks again.
  if (stockee && maintenant >= stockee->quand && maintenant - stockee->quand < DUREE_DERNIERE) {
    e = conclure_verification(maj, stockee->annonce);
  } else {
    e = verifier_mises_a_jour(maj);
    // A failed check is not stored, so the next automatic request tries again without waiting a
    // day.
    if (!e.echec) ecrire_derniere(dossier, maintenant, maj.derniere_annonce.copie());
  }
  // exchange returns the former value, so one request alone starts the task, even if several
  // arrive together. The captured reference stays valid because ~MiseAJour joins its tasks.
  if (!maj.tache_automatique_lancee.exchange(true)) maj.lancer_tache([&maj] { tache_automatique(maj); });
  return e;
}

bool changer_canal(MiseAJour& maj, bool essai) {
  maj.essai.store(essai);
  if (maj.plateforme) {
    std::lock_guard v(maj.suivi.verrou);
    maj.suivi.valeur.essai = essai;
    enregistrer_suivi(maj.plateforme->dossier_etat, maj.suivi.valeur);
    std::error_code ec;
    // The stored result belongs to the channel just left; kept, it could be reused by automatic
    // checks for up to a day.
    fs::remove(maj.plateforme->dossier / "derniere.json", ec);
  }
  return maj.essai.load();
}

Nouveautes lire_nouveautes(MiseAJour& maj) {
  Nouveautes n;
  n.quoi_de_neuf = maj.nouveautes.copie();
  std::lock_guard v(maj.verrou_magasin);
  if (!maj.magasin) return n;
  const auto& r = maj.magasin->registre;
  n.retour = r.retour;
  // The program's news comes before the package's. A package is news once its trial is over and
  // until it is marked as seen: `actif` 7 with `vu` 6 gives news for 7, but not while `essai` is
  // true.
  if (!n.quoi_de_neuf && r.actif && !r.essai && r.vu != r.actif) {
    QuoiDeNeuf q{maj.version, r.actif, std::nullopt};
    if (const auto it = r.notes.find(*r.actif); it != r.notes.end()) q.notes = it->second;
    n.quoi_de_neuf = std::move(q);
  }
  return n;
}

void marquer_nouveautes_vues(MiseAJour& maj) {
  maj.nouveautes.poser(std::nullopt);
  if (maj.plateforme) {
    // This lock ends with the block, so it is released before verrou_magasin is taken. Saving the
    // running version stops reprendre_suivi from raising the same news at the next start.
    std::lock_guard v(maj.suivi.verrou);
    maj.suivi.valeur.version_vue = maj.version;
    enregistrer_suivi(maj.plateforme->dossier_etat, maj.suivi.valeur);
  }
  std::lock_guard v(maj.verrou_magasin);
  if (!maj.magasin) return;
  auto& r = maj.magasin->registre;
  // During a trial `vu` stays as it is, so the package's news can still be shown once the trial
  // ends.
  const auto cible = r.essai ? r.vu : r.actif;
  if (r.vu != cible || r.retour) {
    r.vu = cible;
    r.retour = false;
    enregistrer_registre(*maj.magasin);
  }
}

void champs_json(EcrivainJson& e, const QuoiDeNeuf& q) {
  e("version", q.version);
  e("paquet", q.paquet);
  e("notes", q.notes);
}

void champs_json(EcrivainJson& e, const Nouveautes& n) {
  e("quoi_de_neuf", n.quoi_de_neuf);
  e("retour", n.retour);
}

}  // namespace zarn::maj
