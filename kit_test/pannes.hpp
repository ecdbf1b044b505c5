#pragma once
// Fault injection, the same for every fake: a fault answers requests of one method and path with
// a status and a body, after a delay, or drops the connection; for the next such request only or
// until cleared. Tests inject them in memory or, against a fake run as a process, through
// POST /_faux/panne.
#include <chrono>
#include <cstdint>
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
  // "fermer", "premier_seulement" (true)}. Throws json::Json::exception on a mistyped field.
  void injecter_json(const json::Json& v);
  // The answer of the first fault the request matches, which goes when it was for one request.
  std::optional<ReponseScriptee> prendre(const RequeteRecue& r);

 private:
  std::string corps_;
  std::string chemin_;
  std::vector<Panne> pannes_;
};

}  // namespace zarn::test
