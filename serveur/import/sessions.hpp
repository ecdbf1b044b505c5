#pragma once
// The import sessions: the files an author uploads, the analysis job that reads them on a thread
// of its own, its progress and its outcome. One process-wide table of at most 8 sessions, in
// memory only; a ninth evicts the oldest. The table and the jobs' shared parts are never
// destroyed, so a job still running when the process exits touches nothing that static
// destruction has freed.
#include <chrono>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "noyau/erreur.hpp"
#include "types/enumerations.hpp"
#include "types/import.hpp"
#include "types/json_enregistrement.hpp"

namespace zarn {

enum class EtatImport : std::uint8_t { Attente, EnCours, Fini, Annule, Echec };
template <>
struct TableCles<EtatImport> {
  static constexpr std::string_view nom = "etat_import";
  static constexpr std::array<std::string_view, 5> cles{"attente", "en_cours", "fini", "annule", "echec"};
};

inline constexpr std::size_t SESSIONS_IMPORT_MAX = 8;
inline constexpr std::size_t FICHIERS_IMPORT_MAX = 200;
inline constexpr std::uint64_t OCTETS_IMPORT_MAX = 400ull * 1024 * 1024;
inline constexpr std::size_t NOM_FICHIER_IMPORT_MAX = 120;

inline constexpr std::string_view IMPORT_DISPARU = "Cet import n'existe plus : recommence en choisissant tes fichiers.";
inline constexpr std::string_view ANALYSE_COMMENCEE = "L'analyse a déjà commencé.";
inline constexpr std::string_view TROP_DE_FICHIERS = "Trop de fichiers d'un coup : fais-le en deux fois.";
inline constexpr std::string_view AUCUN_FICHIER = "Choisis au moins un fichier.";

// A copy of what the status route shows of a session.
struct EtatSessionImport {
  EtatImport etat = EtatImport::Attente;
  std::uint8_t pourcent = 0;
  std::string etape;
  std::string detail;
  std::optional<manuscrit::Analyse> analyse;
  std::optional<std::string> erreur;
};

void champs_json(EcrivainJson& e, const EtatSessionImport& etat);

std::uint64_t creer_session_import();
// The number of files after the addition. The route checks that the bytes are 1 byte to 60 MiB.
Resultat<std::uint64_t> ajouter_fichier_import(std::uint64_t id, std::string_view nom, std::string octets);
// Starts the job thread and returns at once.
Resultat<void> demarrer_analyse_import(std::uint64_t id);
Resultat<EtatSessionImport> lire_etat_import(std::uint64_t id);
Resultat<void> annuler_session_import(std::uint64_t id);
// An unknown number is not an error.
void retirer_session_import(std::uint64_t id);
// At shutdown, once no request comes any more: every running job is cancelled; waits at most
// `delai` for them to end (their PDF readers ended with them). False when one still runs.
bool arreter_imports(std::chrono::milliseconds delai);
// A copy of one file's bytes; nothing when the session or the file is missing.
std::optional<std::string> lire_fichier_session(std::uint64_t id, std::uint64_t fichier);

// What an analysis that threw died of, in French, for the log and the session's `detail` (its
// `erreur` is "import.erreur.analyse"); an exception's own words are cut to RAISON_ECHEC_MAX
// characters.
inline constexpr std::size_t RAISON_ECHEC_MAX = 200;
std::string raison_echec_analyse(std::exception_ptr echec);

// The stored name: after the last "/" or "\", cut to 120 characters, not trimmed.
std::string nom_fichier_import(std::string_view nom);

}  // namespace zarn
