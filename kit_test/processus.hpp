#pragma once
// Runs the real `zarn` binary for process-level tests: chosen environment, captured output,
// signals, exit status.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "kit_test/client_http.hpp"

namespace zarn::test {

// build/app/zarn, from ZARN_BINAIRE_DIR that CTest sets.
std::filesystem::path binaire_zarn();

class Processus {
 public:
  // The waits' default: a guard against a line or an end that never comes, generous for a loaded
  // machine (a test whose event comes pays nothing for it).
  static constexpr std::chrono::seconds GARDE{60};

  // The environment is the given variables only, plus PATH and HOME.
  Processus(const std::filesystem::path& programme, const std::vector<std::string>& arguments,
            const std::map<std::string, std::string>& environnement);
  ~Processus();
  Processus(const Processus&) = delete;
  Processus& operator=(const Processus&) = delete;

  // Waits until standard output holds a line containing the text; that line, or nothing.
  std::optional<std::string> attendre_ligne(const std::string& texte, std::chrono::milliseconds delai = GARDE);
  void signaler(int signal);
  // Exit status (or 128 + signal); nothing when it has not ended within the delay.
  std::optional<int> attendre_fin(std::chrono::milliseconds delai = GARDE);
  std::string sortie() const;
  std::string erreurs() const;
  pid_t pid() const { return pid_; }

 private:
  void lire(int fd, std::string& cible);
  pid_t pid_ = -1;
  std::optional<int> statut_;
  mutable std::mutex verrou_;
  std::string sortie_, erreurs_;
  bool sortie_close_ = false;  // the reader of standard output met its end
  std::thread lecteur_sortie_, lecteur_erreurs_;
};

// "Ouvre Zarn dans le navigateur : <url>" -> port and token of the start address.
struct AdresseDepart {
  std::uint16_t port = 0;
  std::string jeton;
  std::string url;
};
std::optional<AdresseDepart> lire_banniere(const std::string& ligne);

}  // namespace zarn::test
