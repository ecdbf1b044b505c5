// Both sides of the PDF reader: the parent starts the child, bounds it, feeds it and reads it;
// the child answers one byte of outcome, then the text when the outcome is ISSUE_TEXTE.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <optional>
#include <string>

#include "import/lecture/pdf.hpp"

namespace zarn {

namespace {

constexpr char ISSUE_TEXTE = 'T';
// The longest wait between two questions to the watch while the child works.
constexpr long long ATTENTE_VEILLE_MS = 50;

char issue_de(CodeLecture code) {
  switch (code) {
    case CodeLecture::Protege: return 'P';
    case CodeLecture::PdfImage: return 'I';
    case CodeLecture::TropGros: return 'G';
    default: return 'A';
  }
}

bool ecrire_tout(int fd, std::string_view octets) {
  while (!octets.empty()) {
    const ssize_t n = ::write(fd, octets.data(), octets.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    octets.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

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

// The child is always reaped: killed first when it has not been waited for.
class Enfant {
 public:
  explicit Enfant(pid_t pid) : pid_(pid) {}
  ~Enfant() {
    if (attendu_) return;
    ::kill(pid_, SIGKILL);
    attendre();
  }
  Enfant(const Enfant&) = delete;
  Enfant& operator=(const Enfant&) = delete;
  pid_t pid() const { return pid_; }
  // The wait status, or nothing when it cannot be had.
  std::optional<int> attendre() {
    int statut = 0;
    pid_t r;
    do {
      r = ::waitpid(pid_, &statut, 0);
    } while (r < 0 && errno == EINTR);
    attendu_ = true;
    if (r != pid_) return std::nullopt;
    return statut;
  }

 private:
  pid_t pid_;
  bool attendu_ = false;
};

bool limiter(pid_t pid, int ressource, std::uint64_t souple, std::uint64_t dure) {
  const rlimit r{static_cast<rlim_t>(souple), static_cast<rlim_t>(dure)};
  return ::prlimit(pid, static_cast<__rlimit_resource>(ressource), &r, nullptr) == 0;
}

std::optional<pid_t> lancer(const std::filesystem::path& programme, int canal) {
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return std::nullopt;
  posix_spawn_file_actions_adddup2(&actions, canal, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, canal, STDOUT_FILENO);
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
  posix_spawnattr_setflags(&attributs, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  std::string chemin = programme.string();
  std::string argument(ARGUMENT_LECTEUR_PDF);
  std::string parent = std::to_string(::getpid());
  char* argv[] = {chemin.data(), argument.data(), parent.data(), nullptr};
  // Nothing of the studio's environment (provider keys among it) reaches the parser.
  char* envp[] = {nullptr};
  pid_t pid = -1;
  const int r = posix_spawn(&pid, chemin.c_str(), &actions, &attributs, argv, envp);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributs);
  if (r != 0) return std::nullopt;
  return pid;
}

TexteLu issue(const std::string& sortie) {
  if (sortie.empty()) return EchecLecture(CodeLecture::Abime);
  switch (sortie[0]) {
    case ISSUE_TEXTE: return sortie.substr(1);
    case 'P': return EchecLecture(CodeLecture::Protege);
    case 'I': return EchecLecture(CodeLecture::PdfImage);
    case 'G': return EchecLecture(CodeLecture::TropGros);
    default: return EchecLecture(CodeLecture::Abime);
  }
}

}  // namespace

int servir_lecteur_pdf(std::string_view parent, const std::function<TexteLu(std::string_view)>& lire) {
  // Dies with the studio: left alone, a reader would burn its processor time for nobody. The
  // signal only covers a parent alive when it is set, hence the check after it.
  pid_t attendu = 0;
  if (std::from_chars(parent.data(), parent.data() + parent.size(), attendu).ptr != parent.data() + parent.size() ||
      attendu <= 1)
    return 2;
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != attendu) return 2;
  std::string octets;
  char tampon[1 << 16];
  for (;;) {
    const ssize_t n = ::read(STDIN_FILENO, tampon, sizeof tampon);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return 2;
    if (n == 0) break;
    octets.append(tampon, static_cast<std::size_t>(n));
  }
  const TexteLu lu = lire(octets);
  octets = std::string();
  const bool ecrit =
      lu ? ecrire_tout(STDOUT_FILENO, std::string_view(&ISSUE_TEXTE, 1)) && ecrire_tout(STDOUT_FILENO, *lu)
         : ecrire_tout(STDOUT_FILENO, std::string(1, issue_de(lu.error())));
  return ecrit ? 0 : 2;
}

LecteurPdf lecteur_pdf_du_programme() {
  std::error_code ec;
  return LecteurPdf{.programme = std::filesystem::read_symlink("/proc/self/exe", ec)};
}

TexteLu lire_pdf(std::string_view octets, const LecteurPdf& lecteur, const Veille& veille) {
  using horloge = std::chrono::steady_clock;
  const auto echeance = horloge::now() + lecteur.delai;
  int paire[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, paire) != 0) return EchecLecture(CodeLecture::Abime);
  Descripteur canal(paire[0]);
  std::optional<pid_t> pid;
  {
    Descripteur cote_enfant(paire[1]);
    pid = lancer(lecteur.programme, cote_enfant.fd());
  }
  if (!pid) return EchecLecture(CodeLecture::Abime);
  Enfant enfant(*pid);
  // The child reads its whole input before it parses anything, and the input only starts once
  // these limits hold. No core file for a crash, no file written at all.
  const auto cpu = static_cast<std::uint64_t>(lecteur.processeur.count());
  if (!limiter(*pid, RLIMIT_AS, lecteur.memoire, lecteur.memoire) || !limiter(*pid, RLIMIT_CPU, cpu, cpu + 1) ||
      !limiter(*pid, RLIMIT_CORE, 0, 0) || !limiter(*pid, RLIMIT_FSIZE, 0, 0))
    return EchecLecture(CodeLecture::Abime);
  Descripteur fin_enfant(static_cast<int>(::syscall(SYS_pidfd_open, *pid, 0)));
  ::fcntl(canal.fd(), F_SETFL, ::fcntl(canal.fd(), F_GETFL) | O_NONBLOCK);

  std::size_t envoye = 0;
  bool ecriture = true;
  const auto fermer_ecriture = [&] {
    ::shutdown(canal.fd(), SHUT_WR);
    ecriture = false;
  };
  if (octets.empty()) fermer_ecriture();
  std::string sortie;
  bool fin_sortie = false;
  // Without a process descriptor (an old kernel), the end of the output stands for the end.
  bool termine = fin_enfant.fd() < 0;
  char tampon[1 << 16];
  while (!fin_sortie || !termine) {
    const auto reste = std::chrono::duration_cast<std::chrono::milliseconds>(echeance - horloge::now()).count();
    if (reste <= 0) return EchecLecture(CodeLecture::Abime);
    pollfd attente[2] = {{fin_sortie ? -1 : canal.fd(), static_cast<short>(POLLIN | (ecriture ? POLLOUT : 0)), 0},
                         {termine ? -1 : fin_enfant.fd(), POLLIN, 0}};
    const int n = ::poll(attente, 2, static_cast<int>(std::min<long long>(reste, ATTENTE_VEILLE_MS)));
    if (n < 0 && errno != EINTR) return EchecLecture(CodeLecture::Abime);
    if (!veille.demander()) return EchecLecture(CodeLecture::Abime);
    if (n <= 0) continue;
    if (attente[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      for (;;) {
        const ssize_t r = ::recv(canal.fd(), tampon, sizeof tampon, 0);
        if (r > 0) {
          sortie.append(tampon, static_cast<std::size_t>(r));
          // One byte of outcome, then the text.
          if (sortie.size() > lecteur.texte_max + 1) return EchecLecture(CodeLecture::TropGros);
          continue;
        }
        if (r < 0 && errno == EINTR) continue;
        if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        fin_sortie = true;
        break;
      }
    }
    if (ecriture && (attente[0].revents & (POLLOUT | POLLHUP | POLLERR))) {
      const ssize_t r = ::send(canal.fd(), octets.data() + envoye, octets.size() - envoye, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (r > 0) envoye += static_cast<std::size_t>(r);
      // A child that stops reading has ended or failed: its status tells which.
      if ((r < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) || envoye == octets.size())
        fermer_ecriture();
    }
    if (attente[1].revents & POLLIN) termine = true;
  }
  const auto statut = enfant.attendre();
  if (!statut || !WIFEXITED(*statut) || WEXITSTATUS(*statut) != 0) return EchecLecture(CodeLecture::Abime);
  return issue(sortie);
}

}  // namespace zarn
