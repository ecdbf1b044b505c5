#pragma once
// The cloud account against the stand-in cloud on 127.0.0.1: a state built as the start builds it
// (compte.json of a temporary data directory, ZARN_NUAGE_ADRESSE at the stand-in), an in-memory
// vault, a logging link opener, a real migrated database file, and the routes to call.
#include <stdexcept>
#include <string>

#include "kit_test/faux_nuage.hpp"
#include "kit_test/repertoire.hpp"
#include "noyau/base/base.hpp"
#include "serveur/compte/connexion.hpp"
#include "serveur/compte/etat.hpp"
#include "serveur/compte/routes.hpp"
#include "serveur/http/tests/appel_routeur.hpp"
#include "serveur/ia/tests/environnement_ia.hpp"
#include "types/url.hpp"

namespace zarn::test {

struct BancCompte {
  RepertoireTemporaire rep;
  std::shared_ptr<CoffreMemoire> coffre = std::make_shared<CoffreMemoire>();
  std::shared_ptr<OuvreurJournal> ouvreur = std::make_shared<OuvreurJournal>();
  compte::EtatComptePartage etat;
  BasePartagee base;
  http::Routeur routeur;

  // The stand-in is the test's, so that two devices can share one.
  explicit BancCompte(FauxNuage& nuage, bool agent_local = false) {
    effacer_variables_fournisseurs();
    Variable v("ZARN_NUAGE_ADRESSE", nuage.adresse());
    etat = compte::creer_etat_compte(rep.chemin(), coffre, ouvreur, 4710, agent_local);
    etat->temps.delais_requetes.inactivite = std::chrono::seconds(10);
    base = ouvrir_base(rep.chemin()).value();
    EtatServeur serveur;
    serveur.compte = etat;
    serveur.base = base;
    serveur.chemin_base = rep.chemin() / FICHIER_BASE;
    inscrire_routes_compte(routeur, serveur);
  }

  // Signs in the way the browser does: the start, the service's page, the return.
  void connecter(FauxNuage& nuage) {
    compte::demarrer_connexion_compte(*etat);
    const auto retour = nuage.consentir(etat->infos.lien.value()).value();
    if (appeler(http::Methode::Get, retour.substr(retour.find("/api/"))).corps.find("Connecté") == std::string::npos)
      throw std::runtime_error("connexion d'essai refusée");
  }

  void executer(const std::string& sql) {
    auto r = avec_base(base, [&](Connexion& c) {
      c.exec(sql);
      return true;
    });
    if (!r) throw std::runtime_error("sql : " + sql);
  }
  std::int64_t entier(const std::string& sql) {
    return avec_base(base, [&](Connexion& c) { return c.execAndGet(sql).getInt64(); }).value();
  }

  ReponseHttp appeler(http::Methode m, std::string cible, std::string corps = "", Entetes entetes = {}) {
    return appeler_routeur(routeur, m, cible, std::move(corps), std::move(entetes));
  }
  json::Json statut(http::Methode m = http::Methode::Get, std::string cible = "/api/compte", std::string corps = "") {
    auto r = appeler(m, std::move(cible), std::move(corps));
    if (r.statut != 200) throw std::runtime_error("statut " + std::to_string(r.statut) + " : " + r.corps);
    return json::Json::parse(r.corps);
  }
};

}  // namespace zarn::test
