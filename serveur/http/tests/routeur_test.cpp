/*
 * Checks which answer a Routeur picks for a method and a path, without any server or socket.
 * routeur_complet fills a router from table_routes(), and because its plain handlers answer their
 * own pattern, calling the handler that trouver returns tells which route won. A table of cases
 * then compares the outcome, the pattern and captured parameters, or the Allow value. Two shorter
 * tests read the limits attached to the routes and the result given by an empty router.
 */
#include "serveur/http/routeur.hpp"

#include <gtest/gtest.h>

#include "serveur/http/tests/table_routes.hpp"

using namespace zarn;
using namespace zarn::http;

namespace {

// Every route of the table, each handler answering its own pattern.
Routeur routeur_complet() {
  Routeur r;
  for (const LigneRoute& l : table_routes()) {
    // Captured by value below, so each handler owns its pattern and can still answer it once the
    // loop has moved on.
    std::string motif(l.chemin);
    // Only the limit and the session rule are taken from the line; the remaining rules keep their
    // defaults, as nothing here runs a handler through a server.
    const Regles regles{l.limite, l.session};
    if (l.flux)
      r.ajouter_flux(
          l.methode, l.chemin, [](const Requete&) { return CorpsFlux{}; }, regles);
    else
      r.ajouter(
          l.methode, l.chemin,
          [motif](const Requete&) {
            ReponseHttp rep;
            rep.corps = motif;
            return rep;
          },
          regles);
  }
  // The body "secours" is what tells the fallback from a route, since a route answers a pattern
  // starting with a slash.
  r.secours([](const Requete&) { return ReponseHttp{404, {}, "secours"}; });
  return r;
}

// One lookup and its expected result. For Secours, motif and parametres stay empty and are not
// compared. The parameters are a vector, so their order counts: it follows the path from left to
// right.
struct CasRoute {
  Methode methode;
  std::string chemin;
  Routeur::Issue issue;
  std::string motif;  // Route: the pattern reached; MethodeRefusee: the Allow value
  std::vector<std::pair<std::string, std::string>> parametres;
};

}  // namespace

TEST(Routeur, CheminPuisMethode) {
  Routeur r = routeur_complet();
  using I = Routeur::Issue;
  // The path is settled before the method: GET /api/mangas/nouveau is refused with "POST" instead
  // of falling to /api/mangas/{manga_id} with "nouveau" as the id. A fixed word also wins at the
  // earliest segment: resumes/fiches/retirer gives fiche_id "retirer", not the route
  // resumes/{id}/retirer with id "fiches". But idees/page/place has no fixed continuation after
  // "page", so the search goes back and takes "page" as idee_id. A final slash or an empty segment
  // matches no route here, and captured values are percent-decoded.
  const std::vector<CasRoute> cas{
      {Methode::Get, "/api/sante", I::Route, "/api/sante", {}},
      {Methode::Head, "/api/sante", I::Route, "/api/sante", {}},
      {Methode::Put, "/api/mangas", I::MethodeRefusee, "GET,HEAD,POST", {}},
      {Methode::Get, "/api/mangas/nouveau", I::MethodeRefusee, "POST", {}},
      {Methode::Delete, "/api/dictee/cle", I::Route, "/api/dictee/cle", {}},
      {Methode::Get, "/api/dictee/cle", I::MethodeRefusee, "POST,DELETE", {}},
      {Methode::Get, "/api/mangas/", I::Secours, "", {}},
      {Methode::Get, "/api", I::Secours, "", {}},
      {Methode::Get, "/api/", I::Secours, "", {}},
      {Methode::Get, "/api/inconnu", I::Secours, "", {}},
      {Methode::Post, "/", I::Secours, "", {}},
      {Methode::Get, "/api/compte", I::Route, "/api/compte", {}},
      {Methode::Get, "/api/compte/", I::Secours, "", {}},
      {Methode::Get, "/api/musique/spotify", I::Route, "/api/musique/spotify", {}},
      {Methode::Get, "/api/mangas/7", I::Route, "/api/mangas/{manga_id}", {{"manga_id", "7"}}},
      {Methode::Get, "/api/mangas//profil", I::Secours, "", {}},
      // A fixed word first, then back to the parameter when the rest fits nothing.
      {Methode::Get,
       "/api/mangas/3/niveau/chapitre/9",
       I::Route,
       "/api/mangas/{manga_id}/niveau/{niveau}/{id}",
       {{"manga_id", "3"}, {"niveau", "chapitre"}, {"id", "9"}}},
      {Methode::Post,
       "/api/mangas/3/niveau/chapitre/9/marque",
       I::Route,
       "/api/mangas/{manga_id}/niveau/chapitre/{id}/marque",
       {{"manga_id", "3"}, {"id", "9"}}},
      {Methode::Post,
       "/api/mangas/3/atelier/tovik/lieu/4/retirer",
       I::Route,
       "/api/mangas/{manga_id}/atelier/tovik/{genre}/{id}/retirer",
       {{"manga_id", "3"}, {"genre", "lieu"}, {"id", "4"}}},
      {Methode::Post,
       "/api/mangas/3/atelier/tovik/voix/4/deplacer/haut",
       I::Route,
       "/api/mangas/{manga_id}/atelier/tovik/{genre}/{id}/deplacer/{sens}",
       {{"manga_id", "3"}, {"genre", "voix"}, {"id", "4"}, {"sens", "haut"}}},
      {Methode::Post,
       "/api/mangas/3/atelier/tovik/lieu",
       I::Route,
       "/api/mangas/{manga_id}/atelier/tovik/lieu",
       {{"manga_id", "3"}}},
      {Methode::Post,
       "/api/mangas/3/bible/relire",
       I::Route,
       "/api/mangas/{manga_id}/bible/relire",
       {{"manga_id", "3"}}},
      {Methode::Post,
       "/api/mangas/3/bible/5/retirer",
       I::Route,
       "/api/mangas/{manga_id}/bible/{id}/retirer",
       {{"manga_id", "3"}, {"id", "5"}}},
      {Methode::Post,
       "/api/mangas/3/discussions/effacer",
       I::Route,
       "/api/mangas/{manga_id}/discussions/effacer",
       {{"manga_id", "3"}}},
      {Methode::Get, "/api/mangas/3/idees/page", I::Route, "/api/mangas/{manga_id}/idees/page", {{"manga_id", "3"}}},
      {Methode::Post,
       "/api/mangas/3/idees/page/place",
       I::Route,
       "/api/mangas/{manga_id}/idees/{idee_id}/place",
       {{"manga_id", "3"}, {"idee_id", "page"}}},
      {Methode::Post,
       "/api/mangas/3/resumes/fiches/8",
       I::Route,
       "/api/mangas/{manga_id}/resumes/fiches/{fiche_id}",
       {{"manga_id", "3"}, {"fiche_id", "8"}}},
      {Methode::Post,
       "/api/mangas/3/resumes/fiches/retirer",
       I::Route,
       "/api/mangas/{manga_id}/resumes/fiches/{fiche_id}",
       {{"manga_id", "3"}, {"fiche_id", "retirer"}}},
      {Methode::Post,
       "/api/mangas/3/resumes/12/retirer",
       I::Route,
       "/api/mangas/{manga_id}/resumes/{id}/retirer",
       {{"manga_id", "3"}, {"id", "12"}}},
      {Methode::Get,
       "/api/mangas/3/univers/styles/ia",
       I::Route,
       "/api/mangas/{manga_id}/univers/styles/ia",
       {{"manga_id", "3"}}},
      {Methode::Post,
       "/api/mangas/3/univers/style",
       I::Route,
       "/api/mangas/{manga_id}/univers/style",
       {{"manga_id", "3"}}},
      {Methode::Get, "/api/mangas/%C3%A9t%C3%A9", I::Route, "/api/mangas/{manga_id}", {{"manga_id", "été"}}},
      {Methode::Get, "/apix", I::Secours, "", {}},
      {Methode::Get, "/API/mangas", I::Secours, "", {}},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(std::string(nom_methode(c.methode)) + " " + c.chemin);
    auto t = r.trouver(c.methode, c.chemin);
    // An ASSERT, because the fields read below depend on the outcome; a mismatch ends the whole
    // test, and the trace above names the case.
    ASSERT_EQ(t.issue, c.issue);
    switch (c.issue) {
      case I::Route:
        ASSERT_NE(t.gestionnaire, nullptr);
        // The handler ignores its request, so an empty Requete is enough to make it give its
        // pattern.
        EXPECT_EQ((*t.gestionnaire)(Requete{}).corps, c.motif);
        EXPECT_EQ(t.parametres, c.parametres);
        break;
      case I::MethodeRefusee: EXPECT_EQ(t.permises, c.motif); break;
      case I::Secours:
        ASSERT_NE(t.gestionnaire, nullptr);
        EXPECT_EQ((*t.gestionnaire)(Requete{}).corps, "secours");
        break;
    }
  }
}

// Limits belong to a method and path together: the same image path gives 8'389'632 for POST and
// LIMITE_DEFAUT for GET. A lookup must therefore carry the method before the limit can be known.
TEST(Routeur, LimitesDeLaTable) {
  Routeur r = routeur_complet();
  EXPECT_EQ(r.trouver(Methode::Post, "/api/import/4/fichier").limite, 62'915'584u);
  EXPECT_EQ(r.trouver(Methode::Get, "/api/dictee/etat").limite, 26'214'400u);
  EXPECT_EQ(r.trouver(Methode::Post, "/api/dictee/natif/mesure").limite, LIMITE_DEFAUT);
  EXPECT_EQ(r.trouver(Methode::Post, "/api/mangas/1/pouvoir/fiches/2/image").limite, 8'389'632u);
  EXPECT_EQ(r.trouver(Methode::Get, "/api/mangas/1/pouvoir/fiches/2/image").limite, LIMITE_DEFAUT);
  EXPECT_NE(r.trouver(Methode::Get, "/api/rythme/flux").flux, nullptr);
}

// An empty router still reports Secours, but with a null handler, so that outcome alone does not
// promise something to call: the pointer has to be tested first.
TEST(Routeur, SansSecoursNiRoute) {
  Routeur r;
  auto t = r.trouver(Methode::Get, "/rien");
  EXPECT_EQ(t.issue, Routeur::Issue::Secours);
  EXPECT_EQ(t.gestionnaire, nullptr);
}
