#pragma once
// A real server on an ephemeral loopback port, with the session already set up.
#include <memory>
#include <string>

#include "kit_test/client_http.hpp"
#include "serveur/http/gardes.hpp"
#include "serveur/http/jeton.hpp"
#include "serveur/http/serveur.hpp"

namespace zarn::test {

class ServeurEssai {
 public:
  explicit ServeurEssai(http::Routeur routeur,
                        http::OptionsServeur options = {
                            .fils_reseau = 2, .fils_bloquants = 4, .delai_arret = std::chrono::milliseconds(3000)}) {
    auto s = http::ServeurHttp::lier(0, options);
    if (!s) throw std::runtime_error("liaison impossible : " + s.error().message());
    serveur_ = std::move(*s);
    jeton_ = std::make_shared<JetonSession>(JetonSession{generer_jeton(), serveur_->port()});
    serveur_->servir(std::make_shared<const http::Routeur>(std::move(routeur)), jeton_);
  }
  ~ServeurEssai() { serveur_->arreter(); }

  std::uint16_t port() const { return serveur_->port(); }
  const std::string& jeton() const { return jeton_->jeton; }
  std::string hote() const { return "127.0.0.1:" + std::to_string(port()); }
  // The session header line as a raw request carries it.
  std::string ligne_jeton() const { return std::string(http::ENTETE_JETON) + ": " + jeton(); }
  http::ServeurHttp& serveur() { return *serveur_; }

  // A request that passes the guards: the right Host (added by the client) and the token.
  RequeteTest requete(std::string methode, std::string cible, std::string corps = {}, EntetesTest entetes = {}) const {
    RequeteTest r;
    r.methode = std::move(methode);
    r.cible = std::move(cible);
    r.corps = std::move(corps);
    r.entetes = std::move(entetes);
    r.entetes.emplace_back(std::string(http::ENTETE_JETON), jeton());
    return r;
  }
  ReponseTest envoyer(const RequeteTest& r) const { return envoyer_http(port(), r); }

 private:
  std::unique_ptr<http::ServeurHttp> serveur_;
  std::shared_ptr<JetonSession> jeton_;
};

}  // namespace zarn::test
