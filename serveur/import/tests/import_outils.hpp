#pragma once
// Fixture of the import tests: the project fixture's real database, the whole API behind a real
// server on an ephemeral port (with a scripted chat object when given), and a poll of a session
// until its job has ended.
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "serveur/fonctionnalites.hpp"
#include "serveur/http/tests/test_commun.hpp"
#include "serveur/import/sessions.hpp"
#include "serveur/projets/tests/projets_outils.hpp"

namespace zarn::test {

// Polls the session until its job has ended (or the session is gone); the state last seen.
inline Resultat<EtatSessionImport> attendre_fin_import(std::uint64_t id,
                                                       std::chrono::seconds delai = std::chrono::seconds(60)) {
  const auto fin = std::chrono::steady_clock::now() + delai;
  for (;;) {
    auto e = lire_etat_import(id);
    if (!e || e->etat != EtatImport::EnCours || std::chrono::steady_clock::now() > fin) return e;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

struct ServeurImport {
  BaseProjets b;
  ServeurEssai s;

  explicit ServeurImport(DiscussionPartagee agent = {}) : s(routeur_api(etat(std::move(agent)))) {}

  EtatServeur etat(DiscussionPartagee agent) const {
    EtatServeur e = b.etat_serveur();
    e.agent = std::move(agent);
    return e;
  }
  ReponseTest get(const std::string& cible) const { return s.envoyer(s.requete("GET", cible)); }
  ReponseTest post(const std::string& cible, const std::string& corps = {},
                   const std::string& type = "application/json") const {
    EntetesTest entetes;
    if (!corps.empty()) entetes.emplace_back("Content-Type", type);
    return s.envoyer(s.requete("POST", cible, corps, std::move(entetes)));
  }
  // Opens an import over HTTP; its number.
  std::uint64_t ouvrir() const {
    auto r = post("/api/import");
    EXPECT_EQ(r.statut, 200) << r.corps;
    return json::lire(r.corps)->at("id").get<std::uint64_t>();
  }
};

}  // namespace zarn::test
