#pragma once
// A small blocking HTTP/1.1 client for tests: one request in, status, headers and body out.
// Keep-alive when the same client object sends several requests.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zarn::test {

using EntetesTest = std::vector<std::pair<std::string, std::string>>;

struct RequeteTest {
  std::string methode = "GET";
  std::string cible = "/";
  EntetesTest entetes;
  std::string corps;
  // Adds "Host: 127.0.0.1:<port>" unless the request carries a Host of its own.
  bool hote_auto = true;
};

struct ReponseTest {
  int statut = 0;  // 0 when the exchange failed (connection refused or closed early)
  EntetesTest entetes;
  std::string corps;
  std::string erreur;  // what failed, when statut is 0

  // First header of that name, without regard to ASCII case.
  const std::string* entete(std::string_view nom) const;
  std::size_t nombre(std::string_view nom) const;
};

class ClientHttp {
 public:
  explicit ClientHttp(std::uint16_t port, std::chrono::milliseconds delai = std::chrono::seconds(10));
  ~ClientHttp();
  ClientHttp(const ClientHttp&) = delete;
  ClientHttp& operator=(const ClientHttp&) = delete;

  // Reuses the open connection when the server kept it; opens a new one otherwise.
  ReponseTest envoyer(const RequeteTest& requete);
  // Whether the connection is still open after the last exchange (the server kept it).
  bool connecte() const;
  std::uint16_t port() const { return port_; }

 private:
  struct Impl;
  std::uint16_t port_;
  std::unique_ptr<Impl> impl_;
};

// One request on a fresh connection.
ReponseTest envoyer_http(std::uint16_t port, const RequeteTest& requete);

// A server-sent event stream, read event by event.
class FluxTest {
 public:
  FluxTest(std::uint16_t port, const RequeteTest& requete, std::chrono::milliseconds delai = std::chrono::seconds(10));
  ~FluxTest();
  int statut() const { return statut_; }
  const EntetesTest& entetes() const { return entetes_; }
  // The next event's text (without its blank line); nothing once the stream has ended.
  std::optional<std::string> prochain();
  // Closes the client's side.
  void fermer();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int statut_ = 0;
  EntetesTest entetes_;
};

}  // namespace zarn::test
