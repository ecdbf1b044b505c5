#pragma once
// One serving instance per data directory. The running instance holds an exclusive lock on the
// directory itself, which no one can remove under it while it holds the author's files, and on
// `zarn.verrou`, into which it writes its bound port once it serves, so that a second start finds
// it before it opens the database, even when the first bound an ephemeral port. What an earlier
// run left in that file is emptied as the lock is taken, and a second lock on the file (an
// open-file-description one) says it has been: a second start reads the file only then, so that
// it never takes a port of an earlier run for the running instance's.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>

namespace zarn::lancement {

inline constexpr const char* FICHIER_VERROU = "zarn.verrou";
inline constexpr const char* FICHIER_JETON = "jeton-session";

class VerrouInstance {
 public:
  VerrouInstance(int dossier, int fd) : dossier_(dossier), fd_(fd) {}
  ~VerrouInstance();
  VerrouInstance(VerrouInstance&& autre) noexcept : dossier_(autre.dossier_), fd_(autre.fd_) {
    autre.dossier_ = autre.fd_ = -1;
  }
  VerrouInstance& operator=(VerrouInstance&&) = delete;
  VerrouInstance(const VerrouInstance&) = delete;
  // Records the bound port for a later second start, once the instance serves there.
  void noter_port(std::uint16_t port);
  // The instance stops serving: its port is taken back, and a second start waits for its end.
  void noter_arret();

 private:
  int dossier_;
  int fd_;
};

// The running instance: the port it wrote (absent while it is not serving yet, or when its
// `zarn.verrou` was removed under it: `fichier_retire`; `arret` once it has stopped serving).
struct InstanceEnCours {
  std::optional<std::uint16_t> port;
  bool fichier_retire = false;
  bool arret = false;
};

// The lock, or the instance that holds it. An error text when the file cannot be opened.
std::variant<VerrouInstance, InstanceEnCours, std::string> prendre_verrou(const std::filesystem::path& donnees);

// Holds the database file itself, `zarn.sqlite` (created owner-only when missing), for the rest of
// the process: a second instance never runs over the same file, whatever path leads it there (a
// database moved to another folder while the first runs). The lock is an open-file-description
// one on a byte SQLite never locks, so it neither meets SQLite's own locks nor another program's;
// its descriptor is never closed, since closing any descriptor of the file would drop the locks
// SQLite holds on it in this process. The text of the refusal otherwise.
std::optional<std::string> tenir_base(const std::filesystem::path& donnees);

// `jeton-session` trimmed, when it is non-empty base64url text (any length).
std::optional<std::string> lire_jeton_range(const std::filesystem::path& donnees);
// Creates or truncates `jeton-session` (owner-only) with the 43 bytes; an error text on failure.
std::optional<std::string> ranger_jeton(const std::filesystem::path& donnees, const std::string& jeton);

std::string adresse_depart(std::uint16_t port, const std::optional<std::string>& jeton);

// True when 127.0.0.1:<port> answers GET /api/sante with 200 for that token: only then is the
// stored token handed to whatever holds the port.
bool repond_comme_zarn(std::uint16_t port, const std::string& jeton);

}  // namespace zarn::lancement
