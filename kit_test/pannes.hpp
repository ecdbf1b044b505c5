#pragma once
// Fault injection, the same for every fake: a fault answers requests of one method and path with
// a status and a body, after a delay, or drops the connection, or holds its answer; for the next
// such request only or until cleared. A fault may also come after the fake did what the request
// asked: the store took it and its reply is lost. Tests inject them in memory or, against a fake
// run as a process, through POST /_faux/panne.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kit_test/faux_serveur.hpp"
#include "types/json.hpp"

namespace zarn::test {

struct Panne {
  std::string methode;  // "GET", "POST", "PATCH", "DELETE"
  // The path without the query; one ending in '/' matches every path it starts ("/drive/v3/files/").
  std::string chemin;
  std::uint16_t statut = 500;
  std::optional<std::string> corps{};  // none: the fake's own error body
  std::chrono::milliseconds delai{0};
  bool fermer = false;            // drop the connection without an answer
  bool premier_seulement = true;  // the next matching request only
  // The fake first does what the request asks (Pannes::repondre), then the fault answers in place
  // of its reply: with `fermer`, a request the store took whose reply is lost.
  bool apres = false;
  // The answer waits until the fake lets held answers go (FauxServeur::liberer_reponses): with
  // `apres`, a test stops the client while the store has taken its request.
  bool retenir = false;
};

// The faults of one fake; not locked: the fake holds its own lock around every call.
class Pannes {
 public:
  // `corps`: the fake's error body for a fault that gives none; `chemin`: the path of a fault
  // posted to /_faux/panne without one.
  Pannes(std::string corps, std::string chemin) : corps_(std::move(corps)), chemin_(std::move(chemin)) {}

  void injecter(Panne panne) { pannes_.push_back(std::move(panne)); }
  void effacer() { pannes_.clear(); }
  // The body of POST /_faux/panne: {"methode" (GET), "chemin", "statut" (500), "corps", "delai_ms",
  // "fermer", "premier_seulement" (true), "apres", "retenir"}. Throws json::Json::exception on a
  // mistyped field.
  void injecter_json(const json::Json& v);
  // The answer of the first fault the request matches, which goes when it was for one request.
  std::optional<ReponseScriptee> prendre(const RequeteRecue& r);
  // The answer to a request: the fake's own, from `executer`; or the first fault it matches in its
  // place, `executer` run first for a fault that comes after the request was done.
  ReponseScriptee repondre(const RequeteRecue& r, const std::function<ReponseScriptee()>& executer);

 private:
  std::optional<Panne> retirer(const RequeteRecue& r);
  ReponseScriptee reponse_de(const Panne& p) const;

  std::string corps_;
  std::string chemin_;
  std::vector<Panne> pannes_;
};

}  // namespace zarn::test
