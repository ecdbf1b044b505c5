/*
 * Checks the route table and the routes that routeur_api registers, against fixed figures and
 * against each other. Two tests read only the table; the other two build a router from a default
 * EtatServeur and inspect the routes it lists, without sending a request. The last test looks up
 * each registered route with chercher_route, so a route's limit, session rule, stream flag or
 * execution has to change in the table and in its registration together.
 */
#include "serveur/http/tests/table_routes.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>

#include "serveur/fonctionnalites.hpp"

using namespace zarn;
using namespace zarn::http;

TEST(TableRoutes, CompteDesCheminsEtDesMethodes) {
  std::set<std::string_view> chemins;
  std::set<std::pair<std::string_view, Methode>> paires;
  std::map<Methode, int> par_methode;
  for (const LigneRoute& l : table_routes()) {
    chemins.insert(l.chemin);
    EXPECT_TRUE(paires.insert({l.chemin, l.methode}).second) << "en double : " << l.chemin;
    ++par_methode[l.methode];
    EXPECT_TRUE(l.chemin.starts_with("/api/")) << l.chemin;
    EXPECT_FALSE(l.chemin.ends_with("/")) << l.chemin;
  }
  // The pairs are unique, so 237 rows on 223 paths means 14 rows reuse a path under another
  // method. The method counts give the same total, 66 + 170 + 1 = 237: a new route raises the
  // total, its method's count and, if its path is new, the first figure.
  EXPECT_EQ(chemins.size(), 223u);
  EXPECT_EQ(table_routes().size(), 237u);
  EXPECT_EQ(par_methode[Methode::Get], 66);
  EXPECT_EQ(par_methode[Methode::Post], 170);
  EXPECT_EQ(par_methode[Methode::Delete], 1);
}

// The limits the features register, not the table's own numbers: a registration that forgot its
// limit fails here even if the table is right.
TEST(TableRoutes, LimitesParticulieres) {
  struct Cas {
    Methode m;
    std::string_view chemin;
    std::size_t limite;
  };
  // Some limits are a round size plus 1,024 bytes: 41'944'064 is 40 MiB + 1 KiB. The fiche image
  // path is listed twice because a limit belongs to a method and path together.
  const std::vector<Cas> cas{
      {Methode::Post, "/api/mangas/{manga_id}/univers/images", 41'944'064},
      {Methode::Post, "/api/mangas/{manga_id}/univers/images/{id}/styles", 41'944'064},
      {Methode::Post, "/api/mangas/{manga_id}/univers/styles/ia/dessiner", 41'944'064},
      {Methode::Post, "/api/import/{id}/fichier", 62'915'584},
      {Methode::Post, "/api/import/{id}/enrichir", 268'435'456},
      {Methode::Post, "/api/import/{id}/valider", 268'435'456},
      {Methode::Post, "/api/fichier-zarn", 536'870'912},
      {Methode::Post, "/api/rendus/svg", 308'224},
      {Methode::Post, "/api/mangas/{manga_id}/pouvoir/fiches/{id}/image", 8'389'632},
      {Methode::Get, "/api/mangas/{manga_id}/pouvoir/fiches/{id}/image", 2'097'152},
      {Methode::Get, "/api/sante", 2'097'152},
  };
  Routeur r = routeur_api(EtatServeur{});
  const auto routes = r.routes();
  for (const auto& c : cas) {
    SCOPED_TRACE(c.chemin);
    auto route = std::find_if(routes.begin(), routes.end(),
                              [&](const auto& x) { return x.methode == c.m && x.chemin == c.chemin; });
    // An assertion, not an expectation: the next line dereferences the iterator.
    ASSERT_NE(route, routes.end()) << "non enregistrée";
    EXPECT_EQ(route->limite, c.limite);
  }
}

TEST(TableRoutes, RetoursEtFlux) {
  std::set<std::string_view> sans_session, flux;
  for (const LigneRoute& l : table_routes()) {
    if (!l.session) sans_session.insert(l.chemin);
    if (l.flux) flux.insert(l.chemin);
  }
  // Whole sets are compared, so a missing path fails as surely as an extra one.
  EXPECT_EQ(sans_session, (std::set<std::string_view>{"/api/compte/retour", "/api/google/retour", "/api/ia/retour",
                                                      "/api/musique/spotify/retour"}));
  EXPECT_EQ(flux, (std::set<std::string_view>{"/api/dictee/natif/flux", "/api/rythme/flux"}));
}

// Every route the process registers is a route of the table, under its method, limit, session
// rule and place of execution.
TEST(TableRoutes, RoutesEnregistreesConformes) {
  Routeur r = routeur_api(EtatServeur{});
  auto routes = r.routes();
  EXPECT_FALSE(routes.empty());
  std::set<std::pair<std::string, Methode>> vues;
  for (const auto& route : routes) {
    SCOPED_TRACE(route.chemin);
    EXPECT_TRUE(vues.insert({route.chemin, route.methode}).second) << "enregistrée deux fois";
    // This lookup goes from registration to table only; a row that no feature registers passes
    // unnoticed here.
    const LigneRoute* l = chercher_route(route.methode, route.chemin);
    ASSERT_NE(l, nullptr) << "absente de la table : " << nom_methode(route.methode) << " " << route.chemin;
    EXPECT_EQ(route.limite, l->limite);
    EXPECT_EQ(route.session, l->session);
    EXPECT_EQ(route.flux, l->flux);
    EXPECT_EQ(route.execution, l->execution);
  }
}
