#pragma once
// Structured log: one line per event on standard output with UTC time, level, target,
// message and name=value fields. The filter comes from ZARN_JOURNAL ("info",
// "warn,zarn_serveur=debug", ...); NO_COLOR turns colours off.
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zarn::journal {

enum class Niveau { Trace, Debug, Info, Warn, Error };

using Champ = std::pair<std::string_view, std::string>;
using Champs = std::initializer_list<Champ>;

struct Evenement {
  Niveau niveau;
  std::string cible;
  std::string message;
  std::vector<std::pair<std::string, std::string>> champs;
};

// Parsed filter: a default level and per-target levels (a target matches itself and its
// "::" children; the longest match wins). "off" silences.
struct Filtre {
  int defaut = static_cast<int>(Niveau::Info);
  std::vector<std::pair<std::string, int>> cibles;
  bool laisse_passer(Niveau n, std::string_view cible) const;
};
// Empty optional-like: ok=false when the directives do not parse.
struct LectureFiltre {
  bool ok;
  Filtre filtre;
};
LectureFiltre lire_filtre(std::string_view directives);

// Reads NO_COLOR and ZARN_JOURNAL and installs the logger. Safe to call more than once.
void installer();

bool actif(Niveau n, std::string_view cible);
void ecrire(Niveau n, std::string_view cible, std::string_view message, Champs champs = {});
inline void trace(std::string_view c, std::string_view m, Champs f = {}) { ecrire(Niveau::Trace, c, m, f); }
inline void debug(std::string_view c, std::string_view m, Champs f = {}) { ecrire(Niveau::Debug, c, m, f); }
inline void info(std::string_view c, std::string_view m, Champs f = {}) { ecrire(Niveau::Info, c, m, f); }
inline void avert(std::string_view c, std::string_view m, Champs f = {}) { ecrire(Niveau::Warn, c, m, f); }
inline void erreur(std::string_view c, std::string_view m, Champs f = {}) { ecrire(Niveau::Error, c, m, f); }

// Formats one event as the line written to standard output (without colours or time). Control
// characters (line breaks, escape sequences) are written as escapes in the message and the fields
// alike: whatever a value holds (a folder's name, a server's reply), it cannot start a line that
// would pass for another event.
std::string formater(const Evenement& e);

// The text with every control character written as an escape ("\n", "\u{1b}"), as formater
// writes a message; for the other lines the program prints (the failure line).
std::string sans_controles(std::string_view texte);

// Tests: every event, filtered or not, is also handed to the observer while it is set.
using Observateur = std::function<void(const Evenement&)>;
void observer(Observateur o);

// Collects events during its lifetime (tests).
class Capture {
 public:
  Capture();
  ~Capture();
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;
  std::vector<Evenement> evenements() const;
  // True when one captured line (formatted) contains the text.
  bool contient(std::string_view texte) const;

 private:
  struct Etat;
  std::shared_ptr<Etat> etat_;
};

}  // namespace zarn::journal
