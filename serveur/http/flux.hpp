#pragma once
// Server-sent event streams. The stream handler runs on a thread of its own: it prepares (before
// the head is written), then pushes events through the writer until it returns, the client leaves
// or the server stops.
#include <chrono>
#include <functional>
#include <optional>
#include <string_view>

#include "serveur/http/requete.hpp"

namespace zarn::http {

class EcrivainFlux {
 public:
  virtual ~EcrivainFlux() = default;
  // One event ("event:" line only when the name is not empty, one "data:" line per line of
  // the data). Blocks until written; false once the stream has ended.
  virtual bool envoyer(std::string_view evenement, std::string_view donnees) = 0;
  // A comment line, to keep an idle stream alive through proxies (":" alone when empty).
  virtual bool commentaire(std::string_view texte) = 0;
  virtual bool ouvert() const = 0;
  // Waits until the stream ends or the time runs out; returns ouvert(). Lets a producer poll
  // its source without outliving its client.
  virtual bool attendre_fin(std::chrono::milliseconds duree) = 0;
};

// What a stream writes, once its head is out; it may wait on its source for as long as the
// client listens.
using CorpsFlux = std::function<void(EcrivainFlux&)>;
// A stream route: runs on the stream's own thread BEFORE the response head is written and hands
// back its body. Whatever it sets up (a subscription to a broadcast) is in place by the time the
// client sees the stream open, so an event triggered the instant it opens is not missed. An empty
// body ends the stream after its head.
using GestionnaireFlux = std::function<CorpsFlux(const Requete&)>;
// Runs before a stream opens, on the network thread (so it neither blocks nor takes a lock): a
// reply refuses the request (a query that does not read), nothing lets the stream open.
using ControleFlux = std::function<std::optional<ReponseHttp>(const Requete&)>;

// The bytes of one event on the wire.
std::string formater_evenement(std::string_view evenement, std::string_view donnees);

}  // namespace zarn::http
