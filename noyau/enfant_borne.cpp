#include "noyau/enfant_borne.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <optional>
#include <vector>

namespace zarn {

namespace {

// The longest wait between two questions to the caller while the child works.
constexpr long long ATTENTE_QUESTION_MS = 50;

class Descripteur {
 public:
  explicit Descripteur(int fd = -1) : fd_(fd) {}
  ~Descripteur() { fermer(); }
  Descripteur(const Descripteur&) = delete;
  Descripteur& operator=(const Descripteur&) = delete;
  int fd() const { return fd_; }
  void fermer() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

// The child is always reaped: killed first when it has not been waited for. What it spent goes
// to `depenses` when there is one.
class Enfant {
 public:
  Enfant(pid_t pid, DepensesEnfant* depenses)
      : pid_(pid), depenses_(depenses), debut_(std::chrono::steady_clock::now()) {}
  ~Enfant() {
    if (attendu_) return;
    ::kill(pid_, SIGKILL);
    attendre();
  }
  Enfant(const Enfant&) = delete;
  Enfant& operator=(const Enfant&) = delete;
  // The wait status, or nothing when it cannot be had.
  std::optional<int> attendre() {
    int statut = 0;
    rusage usage{};
    pid_t r;
    do {
      r = ::wait4(pid_, &statut, 0, &usage);
    } while (r < 0 && errno == EINTR);
    attendu_ = true;
    if (r != pid_) return std::nullopt;
    const auto secondes = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    processeur_ = secondes(usage.ru_utime) + secondes(usage.ru_stime);
    if (depenses_) {
      depenses_->memoire_max = static_cast<std::uint64_t>(usage.ru_maxrss) * 1024;
      depenses_->processeur = processeur_;
      depenses_->duree = std::chrono::duration<double>(std::chrono::steady_clock::now() - debut_).count();
    }
    return statut;
  }
  // CPU seconds it spent, once reaped.
  double processeur() const { return processeur_; }

 private:
  pid_t pid_;
  DepensesEnfant* depenses_;
  std::chrono::steady_clock::time_point debut_;
  bool attendu_ = false;
  double processeur_ = 0;
};

// The signals of a fault of the child's own: a crash, an abort (a library that cannot allocate
// under the memory bound aborts), a bad instruction.
bool signal_de_faute(int s) {
  return s == SIGSEGV || s == SIGBUS || s == SIGILL || s == SIGFPE || s == SIGABRT || s == SIGTRAP || s == SIGSYS;
}

bool limiter(pid_t pid, int ressource, std::uint64_t souple, std::uint64_t dure) {
  const rlimit r{static_cast<rlim_t>(souple), static_cast<rlim_t>(dure)};
  return ::prlimit(pid, static_cast<__rlimit_resource>(ressource), &r, nullptr) == 0;
}

}  // namespace

tl::expected<IssueEnfant, EchecEnfant> executer_enfant(const std::filesystem::path& programme,
                                                       std::span<const std::string> arguments, std::string_view entree,
                                                       const BornesEnfant& bornes,
                                                       const std::function<bool()>& continuer,
                                                       DepensesEnfant* depenses) {
  using horloge = std::chrono::steady_clock;
  const auto echec = [](FinEnfant fin, int valeur = 0) { return tl::unexpected(EchecEnfant{fin, valeur}); };
  const auto echeance = horloge::now() + bornes.delai;
  int paire[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, paire) != 0) return echec(FinEnfant::Lancement);
  Descripteur canal(paire[0]);
  std::optional<pid_t> pid;
  {
    Descripteur cote_enfant(paire[1]);
    // Nothing of the studio's environment (provider keys among it) reaches the child.
    char* aucune[] = {nullptr};
    pid = lancer_enfant(programme, arguments, cote_enfant.fd(), cote_enfant.fd(), aucune);
  }
  if (!pid) return echec(FinEnfant::Lancement);
  Enfant enfant(*pid, depenses);
  // The child reads its whole input before it works on it, and the input only starts once these
  // bounds hold. No core file for a crash, no file written at all.
  const auto cpu = static_cast<std::uint64_t>(bornes.processeur.count());
  if (!limiter(*pid, RLIMIT_AS, bornes.memoire, bornes.memoire) || !limiter(*pid, RLIMIT_CPU, cpu, cpu + 1) ||
      !limiter(*pid, RLIMIT_CORE, 0, 0) || !limiter(*pid, RLIMIT_FSIZE, 0, 0))
    return echec(FinEnfant::Lancement);
  Descripteur fin_enfant(static_cast<int>(::syscall(SYS_pidfd_open, *pid, 0)));
  ::fcntl(canal.fd(), F_SETFL, ::fcntl(canal.fd(), F_GETFL) | O_NONBLOCK);

  std::size_t envoye = 0;
  bool ecriture = true;
  const auto fermer_ecriture = [&] {
    ::shutdown(canal.fd(), SHUT_WR);
    ecriture = false;
  };
  if (entree.empty()) fermer_ecriture();
  IssueEnfant issue;
  bool fin_sortie = false;
  // Without a process descriptor (an old kernel), the end of the output stands for the end.
  bool termine = fin_enfant.fd() < 0;
  std::vector<char> tampon(1 << 16);
  while (!fin_sortie || !termine) {
    const auto reste = std::chrono::duration_cast<std::chrono::milliseconds>(echeance - horloge::now()).count();
    if (reste <= 0) return echec(FinEnfant::Delai);
    pollfd attente[2] = {{fin_sortie ? -1 : canal.fd(), static_cast<short>(POLLIN | (ecriture ? POLLOUT : 0)), 0},
                         {termine ? -1 : fin_enfant.fd(), POLLIN, 0}};
    const int n = ::poll(attente, 2, static_cast<int>(std::min<long long>(reste, ATTENTE_QUESTION_MS)));
    if (n < 0 && errno != EINTR) return echec(FinEnfant::Lancement);
    if (continuer && !continuer()) return echec(FinEnfant::Arret);
    if (n <= 0) continue;
    if (attente[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      for (;;) {
        const ssize_t r = ::recv(canal.fd(), tampon.data(), tampon.size(), 0);
        if (r > 0) {
          issue.sortie.append(tampon.data(), static_cast<std::size_t>(r));
          if (issue.sortie.size() > bornes.sortie_max) return echec(FinEnfant::SortieTrop);
          continue;
        }
        if (r < 0 && errno == EINTR) continue;
        if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        fin_sortie = true;
        break;
      }
    }
    if (ecriture && (attente[0].revents & (POLLOUT | POLLHUP | POLLERR))) {
      const ssize_t r = ::send(canal.fd(), entree.data() + envoye, entree.size() - envoye, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (r > 0) envoye += static_cast<std::size_t>(r);
      // A child that stops reading has ended or failed: its status tells which.
      if ((r < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) || envoye == entree.size())
        fermer_ecriture();
    }
    if (attente[1].revents & POLLIN) termine = true;
  }
  const auto statut = enfant.attendre();
  if (!statut) return echec(FinEnfant::Signal);
  if (WIFSIGNALED(*statut)) {
    const int s = WTERMSIG(*statut);
    // The soft bound sends SIGXCPU, the hard one a second later SIGKILL: the time it spent tells
    // the second from a kill by anyone else. The studio's own kills never get here.
    if (s == SIGXCPU || (s == SIGKILL && enfant.processeur() >= static_cast<double>(cpu)))
      return echec(FinEnfant::Processeur);
    return echec(signal_de_faute(s) ? FinEnfant::Plantage : FinEnfant::Signal, s);
  }
  if (!WIFEXITED(*statut)) return echec(FinEnfant::Signal);
  if (WEXITSTATUS(*statut) != 0) return echec(FinEnfant::Statut, WEXITSTATUS(*statut));
  return issue;
}

std::optional<int> lancer_enfant(const std::filesystem::path& programme, std::span<const std::string> arguments,
                                 int entree, int sortie, char* const* environnement) {
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return std::nullopt;
  if (entree >= 0)
    posix_spawn_file_actions_adddup2(&actions, entree, STDIN_FILENO);
  else
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, sortie, STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  posix_spawnattr_t attributs;
  posix_spawnattr_init(&attributs);
  // The server blocks its stop signals and may ignore others: the child starts plain.
  sigset_t aucun, tous;
  sigemptyset(&aucun);
  sigfillset(&tous);
  posix_spawnattr_setsigmask(&attributs, &aucun);
  posix_spawnattr_setsigdefault(&attributs, &tous);
  posix_spawnattr_setpgroup(&attributs, 0);
  posix_spawnattr_setflags(&attributs, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
  std::string chemin = programme.string();
  std::vector<std::string> textes(arguments.begin(), arguments.end());
  std::vector<char*> argv{chemin.data()};
  for (auto& a : textes) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int r = posix_spawn(&pid, chemin.c_str(), &actions, &attributs, argv.data(), environnement);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributs);
  if (r != 0) return std::nullopt;
  return pid;
}

bool lier_au_parent(std::string_view parent) {
  // Left alone, a child would burn its processor time for nobody. The signal only covers a
  // parent alive when it is set, hence the check after it. A studio may itself be process 1 (a
  // container without an init), whose children see it as their parent like any other.
  pid_t attendu = 0;
  if (parent.empty() ||
      std::from_chars(parent.data(), parent.data() + parent.size(), attendu).ptr != parent.data() + parent.size() ||
      attendu < 1)
    return false;
  return ::prctl(PR_SET_PDEATHSIG, SIGKILL) == 0 && ::getppid() == attendu;
}

std::optional<std::string> lire_entree_standard() {
  std::string octets;
  char tampon[1 << 16];
  for (;;) {
    const ssize_t n = ::read(STDIN_FILENO, tampon, sizeof tampon);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) return octets;
    octets.append(tampon, static_cast<std::size_t>(n));
  }
}

bool ecrire_sortie_standard(std::string_view octets) {
  while (!octets.empty()) {
    const ssize_t n = ::write(STDOUT_FILENO, octets.data(), octets.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    octets.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace zarn
