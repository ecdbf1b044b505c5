#pragma once
// A raw TCP connection to 127.0.0.1 for tests that send what no HTTP client would: broken
// framing, dripped heads, idle sockets.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace zarn::test {

class ConnexionBrute {
 public:
  // Connects at once; `ouverte()` tells whether it worked.
  explicit ConnexionBrute(std::uint16_t port);
  ~ConnexionBrute();
  ConnexionBrute(const ConnexionBrute&) = delete;
  ConnexionBrute& operator=(const ConnexionBrute&) = delete;
  ConnexionBrute(ConnexionBrute&& autre) noexcept;

  bool ouverte() const { return fd_ >= 0; }
  // False once the server has closed or reset the connection.
  bool envoyer(std::string_view octets);
  // Everything the server sends until it closes; stops early (and says so) after `garde`, a
  // bound that only keeps a broken server from hanging the test.
  std::string lire_jusqua_fermeture(std::chrono::milliseconds garde = std::chrono::seconds(20));
  // What the server has sent so far, waiting up to `garde` for the first bytes: for a reply on a
  // connection that stays open.
  std::string lire_disponible(std::chrono::milliseconds garde = std::chrono::seconds(20));
  // True when the server closed its side within `garde`.
  bool fermee_par_le_serveur(std::chrono::milliseconds garde = std::chrono::seconds(20));
  // The same without reading anything: for a client that lets the server's replies pile up.
  bool fermee_sans_lire(std::chrono::milliseconds garde = std::chrono::seconds(20));
  // Shuts both directions: a send blocked in another thread returns.
  void couper();

 private:
  std::string lire(std::chrono::milliseconds garde, bool jusqua_fermeture);
  int fd_ = -1;
  bool fin_vue_ = false;
};

// Sends `octets` from a thread of its own while reading the answer until the server closes:
// the server may answer and close before it has read everything.
std::string echanger_brut(std::uint16_t port, const std::string& octets,
                          std::chrono::milliseconds garde = std::chrono::seconds(20));

// A loopback port held bound but never listening, for as long as the object lives: a connection
// there is refused at once, and no other test can take the port meanwhile (a port merely released
// may be taken again by a test running beside). `port()` is 0 when no port could be bound.
class PortFerme {
 public:
  PortFerme();
  ~PortFerme();
  PortFerme(const PortFerme&) = delete;
  PortFerme& operator=(const PortFerme&) = delete;

  std::uint16_t port() const { return port_; }

 private:
  int fd_ = -1;
  std::uint16_t port_ = 0;
};

}  // namespace zarn::test
