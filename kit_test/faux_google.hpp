#pragma once
// A stand-in for Google on 127.0.0.1: the OAuth token endpoint (code exchange with its PKCE
// check, refresh, revoke) and Drive v3 in the application data folder (list with the five query
// forms the program sends, paging, createdTime order; multipart create and update, checked
// byte for byte; download; delete), all in memory. Creation times come from the system clock,
// strictly increasing, unless a test freezes the clock (then every file gets that millisecond).
// Faults are injected per method and path: a status with a body, a delay, a dropped connection,
// an answer held, for the next request only or until cleared; before or after the request is done
// (pannes.hpp). The same controls answer over HTTP under /_faux/
// (programmes/faux_google.cpp), so browser tests drive it as a process.
//
// Addresses: the token endpoint is <adresse>/token, revocation <adresse>/revoke, the Drive bases
// <adresse>/drive/v3 and <adresse>/upload/drive/v3: one base serves as the accounts, token and
// API hosts.
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "kit_test/codes_pkce.hpp"
#include "kit_test/faux_serveur.hpp"
#include "kit_test/pannes.hpp"
#include "types/json.hpp"

namespace zarn::test {

struct FichierFaux {
  std::string id;
  std::string nom;
  std::int64_t cree_ms = 0;
  json::Json proprietes = json::Json::object();  // any JSON: a test may store a bad value
  std::string contenu;
  bool masque = false;  // left out of listings (a file Drive lists late)
};

using PanneGoogle = Panne;

// What the sign-in's code stands for at the token endpoint.
struct CodeGoogle {
  std::string code;
  std::string defi;  // the PKCE S256 challenge the verifier must match; empty: not checked
  std::string sub = "sub-1";
  std::string email = "auteur@exemple.fr";
};

class FauxGoogle {
 public:
  FauxGoogle();
  FauxGoogle(const FauxGoogle&) = delete;
  FauxGoogle& operator=(const FauxGoogle&) = delete;

  std::string adresse() const { return serveur_.adresse(); }
  std::uint16_t port() const { return serveur_.port(); }

  // The access token accepted now ("acces-1" before any refresh) and the refresh token.
  std::string acces() const;
  std::string renouvellement() const;
  // Every access token given so far stops being accepted: the next Drive request gets a 401.
  void expirer_acces();
  // Refreshes answer a new refresh token each time ("renouvellement-2", ...).
  void tourner_renouvellement(bool oui = true);
  // expires_in of token replies; nothing leaves it out.
  void duree_jeton(std::optional<std::int64_t> secondes);
  void ajouter_code(CodeGoogle code);

  void figer_horloge(std::int64_t ms);
  void liberer_horloge();

  void injecter(PanneGoogle panne);
  void effacer_pannes();
  // A fault's held answer (Panne::retenir): until one is held (false once `limite` passed: a broken
  // program), and letting them go.
  bool attendre_reponse_retenue(std::chrono::milliseconds limite = std::chrono::minutes(2)) const;
  void liberer_reponses();

  // Files in creation order.
  std::vector<FichierFaux> fichiers() const;
  // Stores a file as if a device had uploaded it; its id.
  std::string deposer(std::string nom, json::Json proprietes, std::string contenu);
  void masquer(const std::string& id, bool masque);

  std::vector<RequeteRecue> requetes() const { return serveur_.requetes(); }
  // Until `n` requests arrived in all (false after `limite`).
  bool attendre_requetes(std::size_t n, std::chrono::milliseconds limite = std::chrono::seconds(10)) const {
    return serveur_.attendre_requetes(n, limite);
  }
  void effacer_requetes() { serveur_.effacer_requetes(); }

 private:
  ReponseScriptee repondre(const RequeteRecue& r);
  ReponseScriptee controle(const RequeteRecue& r);
  ReponseScriptee jeton(const RequeteRecue& r);
  ReponseScriptee drive(const RequeteRecue& r);
  bool acces_valide(std::string_view autorisation) const;
  std::int64_t horodater();
  std::string ajouter(std::string nom, json::Json proprietes, std::string contenu);

  mutable std::mutex verrou_;
  std::vector<FichierFaux> fichiers_;
  Pannes pannes_{R"({"error":{"errors":[{"reason":"backendError"}],"status":"INTERNAL"}})", "/drive/v3/files"};
  // A wrong verifier leaves the code usable, as Google's endpoint does.
  CodesPkce<CodeGoogle> codes_{RefusPkce::Garde};
  std::uint64_t dernier_id_ = 0;
  std::int64_t dernier_ms_ = 0;
  std::optional<std::int64_t> horloge_figee_;
  unsigned generation_ = 1;
  unsigned generation_renouvellement_ = 1;
  // As Google's, every access token given stays good until it expires: tokens from
  // `premiere_valide_` to `generation_` are accepted.
  unsigned premiere_valide_ = 1;
  bool revoque_ = false;
  bool tourner_ = false;
  std::optional<std::int64_t> duree_ = 3599;
  FauxServeur serveur_;  // last: its threads stop before the state goes
};

}  // namespace zarn::test
