#pragma once
// Stand-ins for the music service on 127.0.0.1: its accounts service (sign-in page and token
// endpoint, PKCE checked) and its Web API (player, devices, playlists), with injected faults.
// The same fakes run as the program `faux_musique` for the browser tests, which drive them
// through their "/faux/..." control routes.
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "kit_test/faux_serveur.hpp"
#include "types/json.hpp"

namespace zarn::test {

// A fault on one method and path: that status and body, after the delay, or a connection closed
// without an answer; on every matching call or on the next one only.
struct PanneMusique {
  std::uint16_t statut = 500;
  std::string corps;
  std::chrono::milliseconds delai{0};
  bool premiere_fois = false;
  bool fermer = false;

  static PanneMusique reponse(std::uint16_t statut, std::string corps = {}) {
    PanneMusique p;
    p.statut = statut;
    p.corps = std::move(corps);
    return p;
  }
  static PanneMusique fermeture() {
    PanneMusique p;
    p.fermer = true;
    return p;
  }
  PanneMusique une_fois() && {
    premiere_fois = true;
    return std::move(*this);
  }
};

// The faults of one fake, by "METHOD /path" (query left out).
class PannesMusique {
 public:
  void ajouter(std::string methode, std::string chemin, PanneMusique panne);
  void lever();
  // The fault for this request, used up when it was for the next call only.
  std::optional<ReponseScriptee> prendre(const RequeteRecue& requete);
  // Control body {"methode","chemin","statut","corps","delai_ms","premiere_fois","fermer"}.
  bool ajouter_json(const json::Json& corps);
  // The answer to POST /faux/panne (that body) or /faux/lever; nothing for other requests.
  std::optional<ReponseScriptee> controler(const RequeteRecue& requete);

 private:
  std::mutex verrou_;
  std::map<std::string, PanneMusique> pannes_;
};

class FauxComptesMusique {
 public:
  FauxComptesMusique();
  std::string adresse() const { return serveur_.adresse(); }
  FauxServeur& serveur() { return serveur_; }
  std::vector<RequeteRecue> requetes() const { return serveur_.requetes(); }

  void panne(std::string methode, std::string chemin, PanneMusique panne) {
    pannes_.ajouter(std::move(methode), std::move(chemin), std::move(panne));
  }
  void lever_pannes() { pannes_.lever(); }
  // expires_in of the next token replies; none leaves the key out.
  void duree(std::optional<std::int64_t> secondes);
  // Refresh replies without refresh_token.
  void sans_renouveau(bool oui);
  // Every access token handed out so far stops being accepted by the Web API.
  void expirer_acces();
  // Every refresh token handed out so far is refused (400 invalid_grant).
  void revoquer();

  bool acces_valide(std::string_view jeton) const;
  // Every access and refresh token, code and verifier seen: what must never reach a log.
  std::vector<std::string> secrets() const;
  // What the browser's consent does with the sign-in link: the redirect it answers, or nothing
  // when the link is refused.
  std::optional<std::string> consentir(std::string_view lien);

 private:
  ReponseScriptee repondre(const RequeteRecue& q);
  ReponseScriptee autoriser(const RequeteRecue& q);
  ReponseScriptee jetons(const RequeteRecue& q);
  struct Code {
    std::string defi, retour, client;
  };
  mutable std::mutex verrou_;
  std::map<std::string, Code> codes_;
  std::set<std::string> acces_, renouveaux_, secrets_;
  std::optional<std::int64_t> duree_ = 3600;
  bool sans_renouveau_ = false;
  unsigned compteur_ = 0;
  PannesMusique pannes_;
  FauxServeur serveur_;
};

class FauxApiMusique {
 public:
  // With `comptes`, only its valid access tokens are accepted (401 otherwise); without, any
  // bearer token is.
  explicit FauxApiMusique(const FauxComptesMusique* comptes = nullptr);
  // "http://127.0.0.1:<port>"; the API itself answers below "/v1".
  std::string adresse() const { return serveur_.adresse(); }
  FauxServeur& serveur() { return serveur_; }
  std::vector<RequeteRecue> requetes() const { return serveur_.requetes(); }

  void panne(std::string methode, std::string chemin, PanneMusique panne) {
    pannes_.ajouter(std::move(methode), std::move(chemin), std::move(panne));
  }
  // GET /me/player's JSON; null answers 204.
  void lecteur(json::Json valeur);
  void appareils(json::Json liste);
  // Without an active device, commands without device_id answer 404.
  void appareil_actif(bool actif);
  void playlists(json::Json reponse);

 private:
  ReponseScriptee repondre(const RequeteRecue& q);
  ReponseScriptee commande(const RequeteRecue& q);
  const FauxComptesMusique* comptes_;
  mutable std::mutex verrou_;
  json::Json lecteur_, appareils_, playlists_;
  bool actif_ = true;
  PannesMusique pannes_;
  FauxServeur serveur_;
};

}  // namespace zarn::test
