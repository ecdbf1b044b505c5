#pragma once
// Server-sent event streams. The stream handler runs on a thread of its own and pushes events
// through the writer until it returns, the client leaves or the server stops.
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

using GestionnaireFlux = std::function<void(const Requete&, EcrivainFlux&)>;
// Runs before a stream opens, on the network thread (so it neither blocks nor takes a lock): a
// reply refuses the request (a query that does not read), nothing lets the stream open.
using ControleFlux = std::function<std::optional<ReponseHttp>(const Requete&)>;

// The bytes of one event on the wire.
std::string formater_evenement(std::string_view evenement, std::string_view donnees);

}  // namespace zarn::http
