#pragma once
// The HTTP/1.1 server on 127.0.0.1: one coroutine per connection on the network threads, every
// handler on the blocking pool but those whose route answers on the network thread (which never
// reach the database, the vault or the disk), the four layers in front of the router.
#include <chrono>
#include <cstdint>
#include <memory>
#include <system_error>

#include <tl/expected.hpp>

#include "serveur/http/jeton.hpp"
#include "serveur/http/routeur.hpp"

namespace zarn::http {

class PoolRequetes;

struct OptionsServeur {
  unsigned fils_reseau = 4;  // threads reading and writing sockets
  // The blocking pool that runs the handlers. Larger pools cost throughput (idle threads
  // contend for the one queue) and nothing here needs more: the database is one connection.
  // A handler waiting on a language model lends its seat to a stand-in (pool_requetes.hpp).
  unsigned fils_bloquants = 16;
  // How long a stop waits for answers in flight before it closes what is left.
  std::chrono::milliseconds delai_arret{3000};
  // A request's head must be whole within this delay of its first byte; its body within this
  // delay plus a second per MiB it may hold.
  std::chrono::milliseconds delai_lecture{30000};
  // A reply is written piece by piece, each piece taken by the client within this delay: one
  // that stops reading loses its connection, whatever the size of the reply.
  std::chrono::milliseconds delai_ecriture{10000};
  // A connection waiting for its next request (or its first) is closed after this.
  std::chrono::milliseconds delai_inactif{30000};
  // Past this many open connections, the one that has waited longest for a request is closed
  // to make room; when every one is busy, the newcomer is refused. Well under the process's
  // descriptor limit, so that the database and the backups always find one.
  std::size_t connexions_max = 256;
  // Connections that have not shown the session token yet (every new one, and those that only
  // fetch the interface's files) share this smaller budget: past it, the one of them that has
  // waited longest is closed, busy or not. A stranger can thus never crowd out the studio.
  std::size_t connexions_anonymes_max = 64;
};

class ServeurHttp {
 public:
  // Binds 127.0.0.1:<port> (0 for any free port), close-on-exec. The error is the system's,
  // address-in-use when another instance holds the port.
  static tl::expected<std::unique_ptr<ServeurHttp>, std::error_code> lier(std::uint16_t port,
                                                                          OptionsServeur options = {});
  // Stops if needed and waits for the handlers still running.
  ~ServeurHttp();
  ServeurHttp(const ServeurHttp&) = delete;
  ServeurHttp& operator=(const ServeurHttp&) = delete;

  // The port actually bound.
  std::uint16_t port() const;
  // The pool the handlers run on, for blocking work started outside a request.
  PoolRequetes& pool();

  // Starts the network threads and the accept loop. Called once.
  void servir(std::shared_ptr<const Routeur> routeur, JetonPartage jeton);
  // Closes the listener, ends event streams, lets answers in flight finish and closes idle
  // connections; whatever is still open after the delay is cut. Returns when the network
  // threads have ended. Safe to call more than once, from any thread but the server's own.
  void arreter();
  // Blocks until a stop has completed.
  void attendre();

  struct Impl;  // internal; public so that the connection code can name it

 private:
  explicit ServeurHttp(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace zarn::http
