/*
 * Talks to a loopback port through bare sockets and tells when the peer has closed. A failed
 * connect leaves fd_ at -1, and each read or wait then gives up at once. Reads share one loop that
 * sets fin_vue_ at the end of the stream, after which nothing more is read. Each wait runs against
 * a deadline fixed at its start, so interruptions and small pieces don't lengthen it.
 */
#include "kit_test/connexion_brute.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <thread>

namespace zarn::test {

ConnexionBrute::ConnexionBrute(std::uint16_t port) {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) return;
  sockaddr_in adresse{};
  adresse.sin_family = AF_INET;
  adresse.sin_port = htons(port);
  adresse.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd_, reinterpret_cast<sockaddr*>(&adresse), sizeof adresse) != 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

ConnexionBrute::~ConnexionBrute() {
  if (fd_ >= 0) ::close(fd_);
}

// The source gives up its descriptor, or both destructors would close the same number.
ConnexionBrute::ConnexionBrute(ConnexionBrute&& autre) noexcept : fd_(autre.fd_), fin_vue_(autre.fin_vue_) {
  autre.fd_ = -1;
}

bool ConnexionBrute::envoyer(std::string_view octets) {
  while (!octets.empty()) {
    // Without MSG_NOSIGNAL, writing to a closed peer would raise SIGPIPE and end the whole test
    // process.
    ssize_t n = ::send(fd_, octets.data(), octets.size(), MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    octets.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::string ConnexionBrute::lire(std::chrono::milliseconds garde, bool jusqua_fermeture) {
  std::string recu;
  const auto fin = std::chrono::steady_clock::now() + garde;
  char tampon[16 * 1024];
  while (fd_ >= 0 && !fin_vue_) {
    auto reste = std::chrono::duration_cast<std::chrono::milliseconds>(fin - std::chrono::steady_clock::now());
    // Once something came, only what is already there, unless the whole stream is wanted.
    if (!jusqua_fermeture && !recu.empty())
      reste = std::chrono::milliseconds(0);
    else if (reste.count() <= 0)
      break;
    pollfd p{fd_, POLLIN, 0};
    int r = ::poll(&p, 1, static_cast<int>(reste.count()));
    if (r < 0 && errno == EINTR) continue;
    // Time ran out, or nothing more is waiting: what came so far is returned and fin_vue_ stays
    // false.
    if (r <= 0) break;
    ssize_t n = ::recv(fd_, tampon, sizeof tampon, 0);
    if (n < 0 && errno == EINTR) continue;
    // A reset counts as the end, just like an orderly close.
    if (n <= 0) {
      fin_vue_ = true;
      break;
    }
    recu.append(tampon, static_cast<std::size_t>(n));
  }
  return recu;
}

std::string ConnexionBrute::lire_jusqua_fermeture(std::chrono::milliseconds garde) { return lire(garde, true); }

std::string ConnexionBrute::lire_disponible(std::chrono::milliseconds garde) { return lire(garde, false); }

void ConnexionBrute::couper() {
  if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
}

// What the server sent is read and thrown away. False as well when the connection never opened.
bool ConnexionBrute::fermee_par_le_serveur(std::chrono::milliseconds garde) {
  lire_jusqua_fermeture(garde);
  return fin_vue_;
}

bool ConnexionBrute::fermee_sans_lire(std::chrono::milliseconds garde) {
  const auto fin = std::chrono::steady_clock::now() + garde;
  while (fd_ >= 0) {
    // Held at zero or more, since poll takes a negative timeout as a wait without end.
    const auto reste = std::max<std::int64_t>(
        0, std::chrono::duration_cast<std::chrono::milliseconds>(fin - std::chrono::steady_clock::now()).count());
    // Without POLLIN: the replies waiting to be read do not wake the wait.
    pollfd p{fd_, POLLRDHUP, 0};
    const int r = ::poll(&p, 1, static_cast<int>(reste));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    if (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) return true;
  }
  return false;
}

std::string echanger_brut(std::uint16_t port, const std::string& octets, std::chrono::milliseconds garde) {
  ConnexionBrute c(port);
  if (!c.ouverte()) return {};
  // With a single thread, a large send could block on a server that is itself blocked writing its
  // answer.
  std::thread envoi([&] { c.envoyer(octets); });
  std::string recu = c.lire_jusqua_fermeture(garde);
  // A send still blocked (the guard ran out) fails once both sides are shut.
  c.couper();
  envoi.join();
  return recu;
}

PortFerme::PortFerme() {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) return;
  sockaddr_in adresse{};
  adresse.sin_family = AF_INET;
  // Port 0 lets the system pick a free one, which getsockname then reads back into port_.
  adresse.sin_port = 0;
  adresse.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t taille = sizeof adresse;
  if (::bind(fd_, reinterpret_cast<sockaddr*>(&adresse), sizeof adresse) == 0 &&
      ::getsockname(fd_, reinterpret_cast<sockaddr*>(&adresse), &taille) == 0)
    port_ = ntohs(adresse.sin_port);
}

PortFerme::~PortFerme() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace zarn::test
