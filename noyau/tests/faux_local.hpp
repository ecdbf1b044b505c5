/*
 * Listens on a loopback port chosen by the system and serves it from a background thread until
 * destruction. A request is read, parsed, recorded under a mutex and then passed to the script,
 * whose reply is sent before the connection closes. The script runs on the server thread, so state
 * it shares with the test needs its own synchronisation. Recording comes before replying, so a
 * test that has its answer already finds the request in the list.
 */
#pragma once
// A tiny scripted HTTP/1.1 server on 127.0.0.1 for the outgoing-client tests: one thread,
// one connection at a time, every request recorded raw, replies from a callback.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace zarn::test {

struct RequeteRecue {
  std::string methode;
  std::string cible;  // path and query
  std::vector<std::pair<std::string, std::string>> entetes;  // names lower-cased
  std::string corps;
  std::string brute;
  // The name must be given in lower case, as stored. The first match wins, and the pointer is
  // valid only as long as this request is.
  const std::string* entete(const std::string& nom) const {
    for (const auto& [n, v] : entetes)
      if (n == nom) return &v;
    return nullptr;
  }
  // Without a '?', find gives npos and substr keeps the whole target; "/a?b=1" gives "/a".
  std::string chemin() const { return cible.substr(0, cible.find('?')); }
};

struct ReponseScriptee {
  int statut = 200;
  std::vector<std::pair<std::string, std::string>> entetes;
  std::string corps;
  // Wrote nothing and closed: the client sees an empty reply.
  bool fermer_sans_repondre = false;
};

class FauxLocal {
 public:
  using Script = std::function<ReponseScriptee(const RequeteRecue&)>;

  explicit FauxLocal(Script script) : script_(std::move(script)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int un = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &un, sizeof un);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd_, 16);
    // Binding to port 0 lets the system pick a free port, which has to be read back here.
    socklen_t l = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &l);
    port_ = ntohs(a.sin_port);
    // Started last, once the socket listens and the members declared after the thread are built.
    fil_ = std::thread([this] { boucle(); });
  }
  ~FauxLocal() {
    // The loop sees the flag at its next turn; the socket is closed after the join so that the
    // thread never polls a closed descriptor.
    arret_ = true;
    fil_.join();
    ::close(fd_);
  }
  FauxLocal(const FauxLocal&) = delete;
  FauxLocal& operator=(const FauxLocal&) = delete;

  std::uint16_t port() const { return port_; }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // A copy taken under the lock, since the server thread may still be appending.
  std::vector<RequeteRecue> requetes() const {
    std::lock_guard<std::mutex> g(m_);
    return recues_;
  }
  std::size_t nombre() const {
    std::lock_guard<std::mutex> g(m_);
    return recues_.size();
  }

  static ReponseScriptee json(int statut, std::string corps) {
    return {statut, {{"Content-Type", "application/json"}}, std::move(corps), false};
  }

 private:
  static std::string minuscules(std::string s) {
    for (auto& c : s)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
  }

  void boucle() {
    while (!arret_) {
      pollfd p{fd_, POLLIN, 0};
      // The 50 ms limit lets the loop look at the stop flag even when nobody connects.
      if (::poll(&p, 1, 50) <= 0) continue;
      int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) continue;
      servir(c);
      ::close(c);
    }
  }

  void servir(int c) {
    std::string donnees;
    char tampon[8192];
    std::size_t fin_entetes = std::string::npos;
    while (fin_entetes == std::string::npos) {
      pollfd p{c, POLLIN, 0};
      // A client silent for two seconds before its headers end is dropped without being recorded.
      if (::poll(&p, 1, 2000) <= 0) return;
      auto n = ::recv(c, tampon, sizeof tampon, 0);
      if (n <= 0) return;
      donnees.append(tampon, static_cast<std::size_t>(n));
      // The whole buffer is searched again because the blank line may be split between two reads.
      fin_entetes = donnees.find("\r\n\r\n");
    }
    RequeteRecue r;
    std::string tete = donnees.substr(0, fin_entetes);
    std::size_t pos = tete.find("\r\n");
    std::string ligne = tete.substr(0, pos);
    auto e1 = ligne.find(' ');
    auto e2 = ligne.find(' ', e1 + 1);
    r.methode = ligne.substr(0, e1);
    // For "GET /a?b=1 HTTP/1.1" the spaces are at 3 and 10, so six characters from 4 give
    // "/a?b=1".
    r.cible = ligne.substr(e1 + 1, e2 - e1 - 1);
    std::size_t longueur = 0;
    // Here pos is the line break before the next header, so the request line is skipped and the
    // last header ends at npos.
    while (pos != std::string::npos && pos < tete.size()) {
      auto suivant = tete.find("\r\n", pos + 2);
      std::string l = tete.substr(pos + 2, suivant == std::string::npos ? std::string::npos : suivant - pos - 2);
      auto dp = l.find(':');
      if (dp != std::string::npos) {
        std::string v = l.substr(dp + 1);
        while (!v.empty() && v.front() == ' ') v.erase(0, 1);
        r.entetes.emplace_back(minuscules(l.substr(0, dp)), v);
        if (minuscules(l.substr(0, dp)) == "content-length") longueur = std::stoul(v);
      }
      pos = suivant;
    }
    // The reads for the headers may already have brought part of the body.
    std::string corps = donnees.substr(fin_entetes + 4);
    while (corps.size() < longueur) {
      pollfd p{c, POLLIN, 0};
      // A body that stops early is kept as received, and the script still answers.
      if (::poll(&p, 1, 2000) <= 0) break;
      auto n = ::recv(c, tampon, sizeof tampon, 0);
      if (n <= 0) break;
      corps.append(tampon, static_cast<std::size_t>(n));
    }
    r.corps = corps;
    r.brute = tete + "\r\n\r\n" + corps;
    {
      // The lock ends before the script runs, so the script may itself call nombre() or
      // requetes().
      std::lock_guard<std::mutex> g(m_);
      recues_.push_back(r);
    }
    ReponseScriptee rep = script_(r);
    if (rep.fermer_sans_repondre) return;
    std::string sortie = "HTTP/1.1 " + std::to_string(rep.statut) + " X\r\n";
    for (const auto& [n, v] : rep.entetes) sortie += n + ": " + v + "\r\n";
    sortie += "Content-Length: " + std::to_string(rep.corps.size()) + "\r\nConnection: close\r\n\r\n" + rep.corps;
    std::size_t envoye = 0;
    while (envoye < sortie.size()) {
      // MSG_NOSIGNAL turns a client that has left into an error return instead of a SIGPIPE that
      // would end the test process; a partial send continues from where it stopped.
      auto n = ::send(c, sortie.data() + envoye, sortie.size() - envoye, MSG_NOSIGNAL);
      if (n <= 0) break;
      envoye += static_cast<std::size_t>(n);
    }
  }

  Script script_;
  int fd_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> arret_{false};
  std::thread fil_;
  mutable std::mutex m_;
  std::vector<RequeteRecue> recues_;
};

}  // namespace zarn::test
