#pragma once
// The Google side against the stand-in Google on 127.0.0.1: a state as the start builds it (every
// address at the stand-in, a client id, google.json of a temporary data directory), an in-memory
// vault, a logging link opener, a real migrated database file and its SourceBase, and the routes.
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "kit_test/faux_google.hpp"
#include "kit_test/repertoire.hpp"
#include "noyau/base/base.hpp"
#include "noyau/tests/base_outils.hpp"
#include "serveur/communs/source_base.hpp"
#include "serveur/google/etat.hpp"
#include "serveur/google/routes.hpp"
#include "serveur/http/tests/appel_routeur.hpp"

namespace zarn::test {

struct BancGoogle {
  RepertoireTemporaire rep;
  std::shared_ptr<CoffreMemoire> coffre = std::make_shared<CoffreMemoire>();
  std::shared_ptr<OuvreurJournal> ouvreur = std::make_shared<OuvreurJournal>();
  google::EtatGooglePartage etat;
  BasePartagee base;
  SourceBase source;
  http::Routeur routeur;

  // The stand-in is the test's, so that two devices can share one. Without `client_id` Google is
  // not configured.
  explicit BancGoogle(const FauxGoogle& faux, std::optional<std::string> client_id = "client-essai",
                      std::optional<std::string> client_secret = std::nullopt) {
    google::ParametresGoogle p;
    p.adresses = google::adresses_google(faux.adresse(), faux.adresse(), faux.adresse());
    p.chemin = rep.chemin() / google::FICHIER_GOOGLE;
    p.port = 4710;
    p.client_id = std::move(client_id);
    p.client_secret = std::move(client_secret);
    p.coffre = coffre;
    p.ouvreur = ouvreur;
    etat = google::creer_etat_google(std::move(p));
    base = ouvrir_base(rep.chemin()).value();
    source = SourceBase{rep.chemin() / FICHIER_BASE, base};
    EtatServeur serveur;
    serveur.google = etat;
    serveur.base = base;
    serveur.chemin_base = source.chemin_base;
    inscrire_routes_google(routeur, serveur);
  }

  // Signed in as a finished sign-in leaves it: the stand-in's refresh token in the vault.
  void connecter(const FauxGoogle& faux) {
    if (!coffre->ecrire_coffre(google::ENTREE_RENOUVELLEMENT_GOOGLE, faux.renouvellement()))
      throw std::runtime_error("coffre d'essai fermé");
  }

  // One value of the database, read under the shared lock.
  std::int64_t entier(const std::string& sql) {
    return avec_base(base, [&](Connexion& c) { return test::entier(c, sql); }).value();
  }

  ReponseHttp appeler(http::Methode m, std::string cible, std::string corps = "", Entetes entetes = {}) {
    return appeler_routeur(routeur, m, cible, std::move(corps), std::move(entetes));
  }
  // A route's status body; any other status throws.
  json::Json statut(http::Methode m = http::Methode::Get, std::string cible = "/api/google", std::string corps = "") {
    auto r = appeler(m, std::move(cible), std::move(corps));
    if (r.statut != 200) throw std::runtime_error("statut " + std::to_string(r.statut) + " : " + r.corps);
    return json::Json::parse(r.corps);
  }
};

}  // namespace zarn::test
