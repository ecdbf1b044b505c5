#include "kit_test/relais_lent.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace zarn::test {

namespace {

using Horloge = std::chrono::steady_clock;

// Each read lets this much through at most: at two megabytes a second, a step every 8 ms.
constexpr std::size_t MORCEAU = 16 * 1024;

sockaddr_in boucle_locale(std::uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

// The system's buffers on both sides of the relay kept small, as over a slow link, whose window
// holds little: otherwise a loopback socket takes megabytes at once, which then trickle on
// unseen by the sender.
void petits_tampons(int fd) {
  const int taille = static_cast<int>(MORCEAU);
  ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &taille, sizeof taille);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &taille, sizeof taille);
}

bool ecrire_tout(int fd, const char* octets, std::size_t n) {
  while (n > 0) {
    const ssize_t ecrits = ::send(fd, octets, n, MSG_NOSIGNAL);
    if (ecrits <= 0) return false;
    octets += ecrits;
    n -= static_cast<std::size_t>(ecrits);
  }
  return true;
}

}  // namespace

struct RelaisLent::Etat {
  std::uint16_t port_cible = 0;
  int ecoute = -1;
  std::thread accepteur;

  mutable std::mutex verrou;
  // The link spoke again, stopped, or let bytes through.
  mutable std::condition_variable changement;
  bool arret = false;
  bool silencieux = false;
  std::size_t debit = 0;
  // When each direction may next let bytes through: a link's pace, whoever sends.
  std::array<Horloge::time_point, 2> prochain{};
  std::uint64_t relayes = 0;
  std::set<int> descripteurs;  // shut down at the end to wake every blocked read
  std::vector<std::thread> connexions;

  // Waits for the turn of `n` bytes in direction `sens`: while silenced, until the link speaks
  // again; then until the pace allows them. False once the relay stops.
  bool passer(std::size_t n, std::size_t sens) {
    std::unique_lock l(verrou);
    changement.wait(l, [&] { return arret || !silencieux; });
    if (arret) return false;
    if (debit > 0) {
      auto& p = prochain[sens];
      const auto maintenant = Horloge::now();
      if (p < maintenant) p = maintenant;  // an idle link saves up nothing
      const auto moment = p;
      p += std::chrono::duration_cast<Horloge::duration>(std::chrono::duration<double>(double(n) / double(debit)));
      if (changement.wait_until(l, moment, [&] { return arret; })) return false;
    }
    relayes += n;
    l.unlock();
    changement.notify_all();
    return true;
  }

  void suivre(int fd) {
    std::lock_guard l(verrou);
    descripteurs.insert(fd);
    if (arret) ::shutdown(fd, SHUT_RDWR);
  }
  void oublier(int fd) {
    {
      std::lock_guard l(verrou);
      descripteurs.erase(fd);
    }
    ::close(fd);
  }

  // One direction until its end, which is passed on as a half close.
  void pomper(int de, int vers, std::size_t sens) {
    std::vector<char> tampon(MORCEAU);
    for (;;) {
      const ssize_t lus = ::read(de, tampon.data(), tampon.size());
      if (lus <= 0) break;
      if (!passer(static_cast<std::size_t>(lus), sens)) break;
      if (!ecrire_tout(vers, tampon.data(), static_cast<std::size_t>(lus))) break;
    }
    ::shutdown(vers, SHUT_WR);
  }

  void relayer(int client) {
    bool muet;
    {
      std::lock_guard l(verrou);
      muet = silencieux;
    }
    if (muet) {
      // Read and dropped: the request went out, nothing ever answers.
      std::vector<char> tampon(MORCEAU);
      while (::read(client, tampon.data(), tampon.size()) > 0) {
      }
      oublier(client);
      return;
    }
    const int cible = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in a = boucle_locale(port_cible);
    if (cible >= 0) petits_tampons(cible);
    if (cible < 0 || ::connect(cible, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
      if (cible >= 0) ::close(cible);
      oublier(client);
      return;
    }
    suivre(cible);
    std::thread descendant([&] { pomper(cible, client, 1); });
    pomper(client, cible, 0);
    descendant.join();
    oublier(cible);
    oublier(client);
  }

  void accepter() {
    for (;;) {
      const int client = ::accept4(ecoute, nullptr, nullptr, SOCK_CLOEXEC);
      std::lock_guard l(verrou);
      if (arret) {
        if (client >= 0) ::close(client);
        return;
      }
      if (client < 0) continue;
      descripteurs.insert(client);
      connexions.emplace_back([this, client] { relayer(client); });
    }
  }
};

RelaisLent::RelaisLent(std::uint16_t port_cible, std::size_t octets_par_seconde) : etat_(std::make_unique<Etat>()) {
  etat_->port_cible = port_cible;
  etat_->debit = octets_par_seconde;
  etat_->ecoute = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Taken over by every connection it accepts.
  if (etat_->ecoute >= 0) petits_tampons(etat_->ecoute);
  sockaddr_in a = boucle_locale(0);
  socklen_t taille = sizeof a;
  if (etat_->ecoute < 0 || ::bind(etat_->ecoute, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 ||
      ::listen(etat_->ecoute, 64) != 0 || ::getsockname(etat_->ecoute, reinterpret_cast<sockaddr*>(&a), &taille) != 0) {
    if (etat_->ecoute >= 0) ::close(etat_->ecoute);
    throw std::runtime_error("relais lent : écoute impossible");
  }
  port_ = ntohs(a.sin_port);
  etat_->accepteur = std::thread([e = etat_.get()] { e->accepter(); });
}

RelaisLent::~RelaisLent() {
  {
    std::lock_guard l(etat_->verrou);
    etat_->arret = true;
    for (int d : etat_->descripteurs) ::shutdown(d, SHUT_RDWR);
  }
  etat_->changement.notify_all();
  // Wakes the blocking accept.
  ::shutdown(etat_->ecoute, SHUT_RDWR);
  etat_->accepteur.join();
  ::close(etat_->ecoute);
  std::vector<std::thread> connexions;
  {
    std::lock_guard l(etat_->verrou);
    connexions = std::move(etat_->connexions);
  }
  for (auto& c : connexions) c.join();
}

std::string RelaisLent::adresse() const { return "http://127.0.0.1:" + std::to_string(port_); }

void RelaisLent::debit(std::size_t octets_par_seconde) {
  {
    std::lock_guard l(etat_->verrou);
    etat_->debit = octets_par_seconde;
  }
  etat_->changement.notify_all();
}

void RelaisLent::silence(bool silencieux) {
  {
    std::lock_guard l(etat_->verrou);
    etat_->silencieux = silencieux;
  }
  etat_->changement.notify_all();
}

std::uint64_t RelaisLent::octets_relayes() const {
  std::lock_guard l(etat_->verrou);
  return etat_->relayes;
}

bool RelaisLent::attendre_octets(std::uint64_t n, std::chrono::milliseconds limite) const {
  std::unique_lock l(etat_->verrou);
  return etat_->changement.wait_for(l, limite, [&] { return etat_->relayes >= n; });
}

}  // namespace zarn::test
