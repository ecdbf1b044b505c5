/*
 * Keeps the manuscript imports in progress in memory, in one table guarded by one mutex. A session
 * collects files, then a detached thread analyses a copy of them and reports progress and outcome
 * back into the table by session id. Callers poll a snapshot, and may cancel through an atomic
 * flag that the session, its job and the table share. Because a session can be evicted or removed
 * while its job runs, the job looks it up again at each report and tolerates its absence. Running
 * jobs are tracked apart from the sessions, so shutdown can wait for them.
 */
#include "serveur/import/sessions.hpp"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "import/analyse/analyse.hpp"
#include "noyau/journal.hpp"
#include "types/import_json.hpp"
#include "types/texte.hpp"

namespace zarn {

namespace {

struct FichierImport {
  std::string nom;
  std::string octets;
};

// The state goes from Attente to EnCours, then to Fini, Annule or Echec; cancelling before the
// start goes straight to Annule. Files are accepted in Attente alone, so the list is fixed once
// the analysis begins.
struct SessionImport {
  std::vector<FichierImport> fichiers;
  std::uint64_t octets = 0;
  EtatImport etat = EtatImport::Attente;
  std::uint8_t pourcent = 0;
  std::string etape;
  std::string detail;
  std::optional<manuscrit::Analyse> analyse;
  std::optional<std::string> erreur;
  // Shared rather than owned, since the job and the set of running jobs may outlive the session.
  std::shared_ptr<std::atomic<bool>> annulation = std::make_shared<std::atomic<bool>>(false);
};

struct TableImports {
  std::mutex verrou;
  std::map<std::uint64_t, SessionImport> sessions;
  // The cancel flags of the jobs still running, evicted sessions' included; a job leaves it as
  // it ends.
  std::set<std::shared_ptr<std::atomic<bool>>> travaux;
  std::condition_variable fin_travail;
};

// Never destroyed: a detached job may still report after main has returned.
TableImports& table() {
  static TableImports* t = new TableImports;
  return *t;
}

// Ids only grow, so the first key of the ordered session map is the oldest session.
std::atomic<std::uint64_t>& prochain_id_import() {
  static auto* n = new std::atomic<std::uint64_t>(1);
  return *n;
}

Echec disparu() { return Echec(Erreur::refuse(std::string(IMPORT_DISPARU))); }

// Returning false tells the analysis to stop. A missing session still returns true, as the flag
// alone decides. The flag is read before the mutex is taken, so a cancelled job does not wait for
// it.
bool noter_progres_import(std::uint64_t id, const std::atomic<bool>& annulation, std::uint8_t pourcent,
                          std::string_view etape, std::string_view detail) {
  if (annulation.load()) return false;
  auto& t = table();
  std::lock_guard verrou(t.verrou);
  if (auto it = t.sessions.find(id); it != t.sessions.end()) {
    it->second.pourcent = pourcent;
    it->second.etape = "import.etape." + std::string(etape);
    it->second.detail = std::string(detail);
  }
  return true;
}

enum class Issue { Analyse, Annulee, Echouee };

// Runs on the detached thread. Nothing may escape the analysis, because an exception leaving a
// thread function ends the program; hence the catch of everything. An empty result without an
// exception means cancelled.
void executer_import(std::vector<FichierImport> fichiers, std::shared_ptr<std::atomic<bool>> annulation,
                     std::uint64_t id) {
  std::optional<manuscrit::Analyse> analyse;
  Issue issue = Issue::Echouee;
  std::string raison;
  try {
    std::vector<manuscrit::FichierManuscrit> vues;
    vues.reserve(fichiers.size());
    for (const auto& f : fichiers) vues.push_back({f.nom, f.octets});
    const auto progres = [&](std::uint8_t p, std::string_view etape, std::string_view detail) {
      return noter_progres_import(id, *annulation, p, etape, detail);
    };
    analyse = manuscrit::analyser(vues, progres, lecteur_pdf_du_programme());
    issue = analyse ? Issue::Analyse : Issue::Annulee;
  } catch (...) {
    analyse.reset();
    issue = Issue::Echouee;
    raison = raison_echec_analyse(std::current_exception());
    journal::erreur("zarn_serveur::import", "analyse du manuscrit en échec",
                    {{"session", std::to_string(id)}, {"erreur", raison}});
  }
  {
    auto& t = table();
    std::lock_guard verrou(t.verrou);
    if (auto it = t.sessions.find(id); it != t.sessions.end()) {
      auto& s = it->second;
      switch (issue) {
        case Issue::Analyse:
          s.etat = EtatImport::Fini;
          s.pourcent = 100;
          s.etape = "import.etape.fini";
          s.analyse = std::move(analyse);
          break;
        case Issue::Annulee:
          s.etat = EtatImport::Annule;
          s.etape = "import.etape.annule";
          break;
        case Issue::Echouee:
          s.etat = EtatImport::Echec;
          // A fixed key goes in the error field, while the readable reason goes in the detail.
          s.erreur = "import.erreur.analyse";
          s.detail = raison;
          break;
      }
    }
    // Done even when the session is gone, and under the same lock as the final state; otherwise
    // shutdown would wait for this job until its delay ran out.
    t.travaux.erase(annulation);
  }
  table().fin_travail.notify_all();
}

}  // namespace

std::string raison_echec_analyse(std::exception_ptr echec) {
  try {
    // Rethrown so the handlers can sort it by type. bad_alloc derives from std::exception and so
    // has to be caught first.
    std::rethrow_exception(echec);
  } catch (const std::bad_alloc&) {
    return "mémoire insuffisante pour ces fichiers";
  } catch (const std::exception& e) {
    return "erreur interne : " + std::string(premiers_caracteres(e.what(), RAISON_ECHEC_MAX));
  } catch (...) {
    return "erreur interne inconnue";
  }
}

void champs_json(EcrivainJson& e, const EtatSessionImport& etat) {
  e("etat", etat.etat);
  e("pourcent", etat.pourcent);
  e("etape", etat.etape);
  e("detail", etat.detail);
  e("analyse", etat.analyse);
  e("erreur", etat.erreur);
}

// Drops any directory part, with either separator: "C:\textes\tome1.txt" gives "tome1.txt".
std::string nom_fichier_import(std::string_view nom) {
  if (const auto p = nom.find_last_of("/\\"); p != std::string_view::npos) nom.remove_prefix(p + 1);
  return std::string(premiers_caracteres(nom, NOM_FICHIER_IMPORT_MAX));
}

std::uint64_t creer_session_import() {
  const std::uint64_t id = prochain_id_import().fetch_add(1);
  auto& t = table();
  std::optional<SessionImport> evincee;
  {
    std::lock_guard verrou(t.verrou);
    if (t.sessions.size() >= SESSIONS_IMPORT_MAX) {
      // A full table gives up its oldest session whatever its state. Raising the flag first makes
      // a job still running for it stop at its next progress report.
      auto plus_ancienne = t.sessions.begin();
      plus_ancienne->second.annulation->store(true);
      evincee = std::move(plus_ancienne->second);
      t.sessions.erase(plus_ancienne);
    }
    t.sessions.emplace(id, SessionImport{});
  }
  return id;  // the evicted session's files are released here, outside the lock
}

Resultat<std::uint64_t> ajouter_fichier_import(std::uint64_t id, std::string_view nom, std::string octets) {
  auto& t = table();
  std::lock_guard verrou(t.verrou);
  auto it = t.sessions.find(id);
  if (it == t.sessions.end()) return disparu();
  auto& s = it->second;
  if (s.etat != EtatImport::Attente) return Echec(Erreur::refuse(std::string(ANALYSE_COMMENCEE)));
  // Both limits are checked before anything changes, so a refused file leaves the session as it
  // was. The returned value is the number of files held, 1 after the first upload.
  if (s.fichiers.size() >= FICHIERS_IMPORT_MAX || s.octets + octets.size() > OCTETS_IMPORT_MAX)
    return Echec(Erreur::refuse(std::string(TROP_DE_FICHIERS)));
  s.octets += octets.size();
  s.fichiers.push_back({nom_fichier_import(nom), std::move(octets)});
  return s.fichiers.size();
}

Resultat<void> demarrer_analyse_import(std::uint64_t id) {
  auto& t = table();
  std::vector<FichierImport> copie;
  std::shared_ptr<std::atomic<bool>> annulation;
  {
    std::lock_guard verrou(t.verrou);
    auto it = t.sessions.find(id);
    if (it == t.sessions.end()) return disparu();
    auto& s = it->second;
    if (s.etat != EtatImport::Attente) return Echec(Erreur::refuse(std::string(ANALYSE_COMMENCEE)));
    if (s.fichiers.empty()) return Echec(Erreur::refuse(std::string(AUCUN_FICHIER)));
    s.etat = EtatImport::EnCours;
    s.etape = "import.etape.lecture";
    // The job gets its own copy: the session keeps its files for lire_fichier_session, and may
    // disappear while the job reads.
    copie = s.fichiers;
    annulation = s.annulation;
    // Registered under the lock that sets EnCours, before the thread exists, so shutdown cannot
    // miss a job about to start.
    t.travaux.insert(annulation);
  }
  try {
    std::thread(executer_import, std::move(copie), annulation, id).detach();
  } catch (const std::exception&) {
    // No thread: nothing would ever end the job, so the session fails now.
    std::lock_guard verrou(t.verrou);
    t.travaux.erase(annulation);
    if (auto it = t.sessions.find(id); it != t.sessions.end()) {
      it->second.etat = EtatImport::Echec;
      it->second.erreur = "import.erreur.analyse";
    }
  }
  // A thread that failed to start also ends here; the caller learns of it from the state it polls.
  return {};
}

Resultat<EtatSessionImport> lire_etat_import(std::uint64_t id) {
  auto& t = table();
  std::lock_guard verrou(t.verrou);
  auto it = t.sessions.find(id);
  if (it == t.sessions.end()) return disparu();
  const auto& s = it->second;
  return EtatSessionImport{s.etat, s.pourcent, s.etape, s.detail, s.analyse, s.erreur};
}

// A waiting session has no job, so its state changes here. For a running one only the flag is
// raised, and the job sets the final state when it ends.
Resultat<void> annuler_session_import(std::uint64_t id) {
  auto& t = table();
  std::lock_guard verrou(t.verrou);
  auto it = t.sessions.find(id);
  if (it == t.sessions.end()) return disparu();
  auto& s = it->second;
  s.annulation->store(true);
  if (s.etat == EtatImport::Attente) s.etat = EtatImport::Annule;
  return {};
}

// The wait releases the mutex, which the jobs need in order to leave the set. Returns false if
// some are still running when the delay ends.
bool arreter_imports(std::chrono::milliseconds delai) {
  auto& t = table();
  std::unique_lock verrou(t.verrou);
  for (const auto& annulation : t.travaux) annulation->store(true);
  return t.fin_travail.wait_for(verrou, delai, [&] { return t.travaux.empty(); });
}

void retirer_session_import(std::uint64_t id) {
  auto& t = table();
  // Declared before the lock so that it is destroyed after it: the files and the analysis are
  // freed with the mutex already released.
  std::optional<SessionImport> retiree;
  std::lock_guard verrou(t.verrou);
  if (auto it = t.sessions.find(id); it != t.sessions.end()) {
    retiree = std::move(it->second);
    t.sessions.erase(it);
  }
}

// The file number is a zero-based position in upload order, so 0 is the first file. The bytes are
// copied out and stay valid once the session is gone.
std::optional<std::string> lire_fichier_session(std::uint64_t id, std::uint64_t fichier) {
  auto& t = table();
  std::lock_guard verrou(t.verrou);
  auto it = t.sessions.find(id);
  if (it == t.sessions.end() || fichier >= it->second.fichiers.size()) return std::nullopt;
  return it->second.fichiers[fichier].octets;
}

}  // namespace zarn
