/*
 * Starts a program with posix_spawn, its two output streams going into pipes that two threads
 * drain into strings. The waiting methods poll every 5 ms and reap the child with waitpid; the
 * captured text is read and appended under the mutex. The exit status is kept in statut_ once
 * obtained, and later waits and the destructor go by it. The readers are joined before the object
 * goes away, as they write into its members.
 */
#include "kit_test/processus.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <regex>
#include <stdexcept>

extern char** environ;

namespace zarn::test {

std::filesystem::path binaire_zarn() {
  const char* dir = std::getenv("ZARN_BINAIRE_DIR");
  return std::filesystem::path(dir ? dir : "build") / "app" / "zarn";
}

Processus::Processus(const std::filesystem::path& programme, const std::vector<std::string>& arguments,
                     const std::map<std::string, std::string>& environnement) {
  int sortie[2], erreurs[2];
  // O_CLOEXEC keeps the pipe ends out of the child; the copies dup2 makes as 1 and 2 do not
  // inherit the flag.
  if (pipe2(sortie, O_CLOEXEC) != 0 || pipe2(erreurs, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, sortie[1], 1);
  posix_spawn_file_actions_adddup2(&actions, erreurs[1], 2);
  std::vector<std::string> args{programme.string()};
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // These pointers reach into the strings of args, which must not change before the spawn.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env;
  // Inherited unless the test gives its own (the program would read the first of two).
  for (const char* nom : {"PATH", "HOME"})
    if (const char* v = std::getenv(nom); v && !environnement.contains(nom)) env.push_back(std::string(nom) + "=" + v);
  for (const auto& [k, v] : environnement) env.push_back(k + "=" + v);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  int rc = posix_spawn(&pid_, programme.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // While the parent held a write end, the readers would never meet the end of the stream.
  close(sortie[1]);
  close(erreurs[1]);
  if (rc != 0) {
    close(sortie[0]);
    close(erreurs[0]);
    throw std::runtime_error("posix_spawn a échoué");
  }
  lecteur_sortie_ = std::thread([this, fd = sortie[0]] {
    lire(fd, sortie_);
    // Set after lire has returned, so the flag means all the output is in sortie_.
    std::lock_guard l(verrou_);
    sortie_close_ = true;
  });
  lecteur_erreurs_ = std::thread([this, fd = erreurs[0]] { lire(fd, erreurs_); });
}

Processus::~Processus() {
  // Without a known status the child may still run; killing it closes its pipe ends, which lets
  // the readers finish.
  if (!statut_) {
    kill(pid_, SIGKILL);
    attendre_fin(std::chrono::seconds(10));
  }
  if (lecteur_sortie_.joinable()) lecteur_sortie_.join();
  if (lecteur_erreurs_.joinable()) lecteur_erreurs_.join();
}

void Processus::lire(int fd, std::string& cible) {
  char tampon[4096];
  for (;;) {
    auto n = read(fd, tampon, sizeof tampon);
    if (n <= 0) break;
    // Locked for the append only: read can block for long, and the waits need the mutex meanwhile.
    std::lock_guard l(verrou_);
    cible.append(tampon, static_cast<std::size_t>(n));
  }
  close(fd);
}

std::optional<std::string> Processus::attendre_ligne(const std::string& texte, std::chrono::milliseconds delai) {
  auto fin = std::chrono::steady_clock::now() + delai;
  while (std::chrono::steady_clock::now() < fin) {
    bool tout_lu = false;
    {
      std::lock_guard l(verrou_);
      auto pos = sortie_.find(texte);
      if (pos != std::string::npos) {
        // In "a\nport 80\n" a search for "port" finds 2, the line starts at 2 and ends at 9: "port
        // 80". Text whose newline has not come yet is waited for.
        auto debut = sortie_.rfind('\n', pos);
        debut = debut == std::string::npos ? 0 : debut + 1;
        auto bout = sortie_.find('\n', pos);
        if (bout != std::string::npos) return sortie_.substr(debut, bout - debut);
      }
      tout_lu = sortie_close_;
    }
    // An ended process may still have output in the pipe: conclude only once all of it is read.
    if (statut_ && tout_lu) return std::nullopt;
    int st;
    // A child ended by SIGTERM (15) gives 143.
    if (waitpid(pid_, &st, WNOHANG) == pid_) statut_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return std::nullopt;
}

void Processus::signaler(int signal) { kill(pid_, signal); }

std::optional<int> Processus::attendre_fin(std::chrono::milliseconds delai) {
  auto fin = std::chrono::steady_clock::now() + delai;
  while (!statut_ && std::chrono::steady_clock::now() < fin) {
    int st;
    if (waitpid(pid_, &st, WNOHANG) == pid_) {
      statut_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (statut_) {
    // Joining here makes sortie() and erreurs() complete once a status is returned.
    if (lecteur_sortie_.joinable()) lecteur_sortie_.join();
    if (lecteur_erreurs_.joinable()) lecteur_erreurs_.join();
  }
  return statut_;
}

std::string Processus::sortie() const {
  std::lock_guard l(verrou_);
  return sortie_;
}

std::string Processus::erreurs() const {
  std::lock_guard l(verrou_);
  return erreurs_;
}

// An address with port 8080 and "?k=ab" gives 8080 and "ab"; without "?k=" the line still matches
// and the token is empty.
std::optional<AdresseDepart> lire_banniere(const std::string& ligne) {
  static const std::regex motif(
      // garde l'espace ordinaire : des scripts attendent cette ligne telle quelle.
      R"(Ouvre Zarn dans le navigateur : (http://127\.0\.0\.1:(\d+)/(?:\?k=([A-Za-z0-9_-]+))?\S*))");
  std::smatch m;
  if (!std::regex_search(ligne, m, motif)) return std::nullopt;
  return AdresseDepart{static_cast<std::uint16_t>(std::stoi(m[2])), m[3], m[1]};
}

}  // namespace zarn::test
