#include "serveur/musique/connexion.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "kit_test/parametres_lien.hpp"
#include "noyau/secret.hpp"
#include "serveur/http/page_retour.hpp"
#include "serveur/musique/tests/banc_musique.hpp"

namespace zarn::musique {
namespace {

using http::Methode;
using json::Json;
using test::BancMusique;
using test::PanneMusique;

// Built by the same function the route uses, with no headers, so tests tell success from failure
// by comparing whole bodies and a change of wording does not break them.
const std::string PAGE_OK = page_retour_connexion({}, true).corps;
const std::string PAGE_ECHEC = page_retour_connexion({}, false).corps;

// Binary mode keeps the bytes as written, so a stray line end would show. A missing file also
// reads as an empty string, which is why the tests check absence with exists instead.
std::string contenu(const std::filesystem::path& f) {
  std::ifstream in(f, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The whole table is compared in the order of registration: adding, dropping or moving a route in
// inscrire_routes_musique means changing this list too.
TEST(ConnexionSpotify, OrdreDesRoutes) {
  BancMusique b;
  std::vector<std::string> chemins;
  for (const auto& r : b.routeur.routes())
    chemins.push_back(std::string(http::nom_methode(r.methode)).append(" ").append(r.chemin));
  EXPECT_EQ(chemins,
            (std::vector<std::string>{"GET /api/musique/spotify", "POST /api/musique/spotify/connexion",
                                      "POST /api/musique/spotify/identifiant", "GET /api/musique/spotify/retour",
                                      "GET /api/musique/spotify/playlists", "GET /api/musique/spotify/lecteur",
                                      "POST /api/musique/spotify/commande", "POST /api/musique/spotify/deconnexion"}));
}

// One account taken from signed out to signed in and back. The steps build on each other: the link
// feeds the consent, and the consent gives the return address that is used twice.
TEST(ConnexionSpotify, ParcoursComplet) {
  BancMusique b;
  auto s = b.appeler_json(Methode::Get, "/api/musique/spotify");
  // Parsing into Json sorts the keys, so this text is alphabetical and checks the values alone.
  // The port 4711 is the one the bench gives creer_etat_spotify.
  EXPECT_EQ(s.dump(), R"({"adresse_refusee":null,"adresse_retour":"http://127.0.0.1:4711/api/musique/spotify/retour",)"
                      R"("connecte":false,"connexion_en_attente":false,"disponible":true,"erreur":null,)"
                      R"("identifiant_fixe":false,"lien_connexion":null})");
  // The reply's own key order.
  EXPECT_EQ(b.appeler(Methode::Get, "/api/musique/spotify").corps,
            R"({"disponible":true,"connecte":false,"connexion_en_attente":false,"lien_connexion":null,"erreur":null,)"
            R"("adresse_retour":"http://127.0.0.1:4711/api/musique/spotify/retour","identifiant_fixe":false,)"
            R"("adresse_refusee":null})");

  s = b.appeler_json(Methode::Post, "/api/musique/spotify/connexion");
  ASSERT_EQ(s["connexion_en_attente"], true);
  const std::string lien = s["lien_connexion"];
  // The opener receives the very link the status shows, and only once.
  ASSERT_EQ(b.ouvreur->liens(), std::vector<std::string>{lien});
  ASSERT_TRUE(lien.starts_with(b.comptes.adresse() + "/authorize?client_id=" + std::string(test::CLIENT_ESSAI) +
                               "&response_type=code&redirect_uri=http%3A%2F%2F127.0.0.1%3A4711%2Fapi%2Fmusique%"
                               "2Fspotify%2Fretour&code_challenge_method=S256&code_challenge="))
      << lien;
  EXPECT_TRUE(
      lien.ends_with("&scope=playlist-read-private%20playlist-read-collaborative%20user-read-playback-state%"
                     "20user-modify-playback-state%20user-read-currently-playing"));
  auto p = test::parametres_lien(lien);
  // The challenge is a SHA-256 digest in base64url without padding: 32 bytes are 256 bits, and at
  // 6 bits a character that takes 43 characters.
  EXPECT_EQ(p["code_challenge"].size(), 43u);
  EXPECT_EQ(p["state"].size(), 22u);
  // PKCE allows verifiers of 43 to 128 characters. This one stays in the state until the exchange;
  // the link carries only the challenge derived from it, which the next check recomputes.
  EXPECT_EQ(b.etat->attente.verificateur->size(), 64u);
  EXPECT_EQ(defi_pkce(*b.etat->attente.verificateur), p["code_challenge"]);

  // The browser comes back from the consent page with a code and the state.
  const std::string retour = b.comptes.consentir(lien).value();
  ASSERT_TRUE(retour.starts_with("http://127.0.0.1:4711/api/musique/spotify/retour?code="));
  // The router takes a path and a query, so the scheme and host are cut off. The extra parameter
  // shows that an unknown one does not spoil the return.
  auto page = b.appeler(Methode::Get, retour.substr(retour.find("/api/")) + "&autre=1");
  EXPECT_EQ(page.statut, 200);
  EXPECT_EQ(page.corps, PAGE_OK);
  EXPECT_EQ(*page.entete("cache-control"), "no-store");
  const auto echange = b.comptes.requetes().back();
  auto f = test::parametres_lien("?" + echange.corps);
  EXPECT_EQ(f["grant_type"], "authorization_code");
  // OAuth wants the same redirect_uri here as in the authorization link, or the service refuses
  // the code.
  EXPECT_EQ(f["redirect_uri"], "http://127.0.0.1:4711/api/musique/spotify/retour");
  EXPECT_EQ(f["client_id"], test::CLIENT_ESSAI);
  EXPECT_TRUE(echange.corps.starts_with("grant_type=authorization_code&code=")) << echange.corps;
  // The search runs on the raw body because the parsed fields above would hide both the order of
  // the fields and the percent-encoding of the address.
  EXPECT_NE(
      echange.corps.find("&redirect_uri=http%3A%2F%2F127.0.0.1%3A4711%2Fapi%2Fmusique%2Fspotify%2Fretour&client_id=" +
                         std::string(test::CLIENT_ESSAI) + "&code_verifier="),
      std::string::npos)
      << echange.corps;

  auto jetons = b.jetons().value();
  EXPECT_TRUE(b.comptes.acces_valide(jetons.acces));
  EXPECT_EQ(jetons.expire, b.maintenant + 3600);
  s = b.appeler_json(Methode::Get, "/api/musique/spotify");
  EXPECT_EQ(s["connecte"], true);
  EXPECT_EQ(s["connexion_en_attente"], false);
  EXPECT_TRUE(s["lien_connexion"].is_null());
  EXPECT_TRUE(s["erreur"].is_null());

  // The same return again: nothing pending any more, nothing changes.
  EXPECT_EQ(b.appeler(Methode::Get, retour.substr(retour.find("/api/"))).corps, PAGE_ECHEC);
  // Replaying a used return must not cost the author the connection: the failure page is shown,
  // but the stored tokens stay the same.
  EXPECT_EQ(b.jetons()->acces, jetons.acces);

  s = b.appeler_json(Methode::Post, "/api/musique/spotify/deconnexion");
  EXPECT_EQ(s["connecte"], false);
  // Signing out removes the tokens and leaves the client id, so a new sign-in is possible at once.
  // An entry missing from the vault reads as an empty string through entree().
  EXPECT_EQ(s["disponible"], true);
  EXPECT_EQ(b.entree(), "");
}

// A return that does not carry the pending sign-in's state changes nothing: neither the sign-in
// nor the error.
TEST(ConnexionSpotify, EtatPerime) {
  BancMusique b;
  b.appeler(Methode::Post, "/api/musique/spotify/connexion");
  const std::string premier = b.appeler_json(Methode::Get, "/api/musique/spotify")["lien_connexion"];
  const std::string retour_premier = b.comptes.consentir(premier).value();
  // Starting again replaces the pending sign-in, which makes the first return stale although its
  // code was really issued.
  b.appeler(Methode::Post, "/api/musique/spotify/connexion");
  // A recognisable error, set once both sign-ins have started, so that the loop can see whether a
  // stale return clears or replaces it.
  noter_erreur_spotify(*b.etat, "identifiant_invalide");
  const std::string second = b.appeler_json(Methode::Get, "/api/musique/spotify")["lien_connexion"];
  ASSERT_NE(premier, second);
  // Counted after the first consent, so that only requests caused by the stale returns could raise
  // it.
  const auto avant = b.comptes.requetes().size();

  // In turn: a real code with the old state, no state, an empty state, and a refusal with the old
  // state. The last shows that even an error from the consent page counts only with the current
  // state.
  const std::string cibles[] = {
      retour_premier.substr(retour_premier.find("/api/")),
      "/api/musique/spotify/retour?code=x",
      "/api/musique/spotify/retour?code=x&state=",
      "/api/musique/spotify/retour?error=access_denied&state=" + test::parametres_lien(premier)["state"],
  };
  for (const auto& cible : cibles) {
    EXPECT_EQ(b.appeler(Methode::Get, cible).corps, PAGE_ECHEC) << cible;
    auto s = b.appeler_json(Methode::Get, "/api/musique/spotify");
    EXPECT_EQ(s["connexion_en_attente"], true) << cible;
    EXPECT_EQ(s["lien_connexion"], second) << cible;
    EXPECT_EQ(s["erreur"], "identifiant_invalide") << cible;
  }
  // The state is checked before the code is used: none of the four returns led to a token request.
  EXPECT_EQ(b.comptes.requetes().size(), avant);
  // The second link's return still works.
  const std::string retour = b.comptes.consentir(second).value();
  EXPECT_EQ(b.appeler(Methode::Get, retour.substr(retour.find("/api/"))).corps, PAGE_OK);
  EXPECT_TRUE(b.jetons());
}

// Returns that pass the state check, and what each leaves.
TEST(ConnexionSpotify, IssuesDuRetour) {
  struct Cas {
    std::string nom;
    std::string requete;  // after "state=<state>"
    std::optional<PanneMusique> panne;
    bool coffre_refuse;
    // To be set in each row: the loop reads it without checking.
    std::optional<std::string> erreur;
    bool echange;  // a token request was made
  };
  const Cas cas[] = {
      {"refus de l'auteur", "&error=access_denied", {}, false, "connexion_refusee", false},
      {"refus même vide", "&error=&code=abc", {}, false, "connexion_refusee", false},
      {"sans code", "", {}, false, "connexion_echouee", false},
      {"code vide", "&code=", {}, false, "connexion_echouee", false},
      {"code de 1024 octets", "&code=" + std::string(1024, 'c'), {}, false, "connexion_echouee", false},
      {"code de 1023 octets", "&code=" + std::string(1023, 'c'), {}, false, "connexion_echouee", true},
      {"service indisponible", "&code=abc", PanneMusique::reponse(503), false, "hors_ligne", true},
      {"trop de demandes", "&code=abc", PanneMusique::reponse(429), false, "hors_ligne", true},
      {"service coupé", "&code=abc", PanneMusique::fermeture(), false, "hors_ligne", true},
      {"coffre fermé", "", {}, true, "coffre", true},
  };
  for (const auto& c : cas) {
    BancMusique b;
    b.appeler(Methode::Post, "/api/musique/spotify/connexion");
    const std::string lien = b.appeler_json(Methode::Get, "/api/musique/spotify")["lien_connexion"];
    std::string cible;
    if (c.coffre_refuse) {
      // A real code from the consent page, and a vault that refuses the write.
      const std::string retour = b.comptes.consentir(lien).value();
      cible = retour.substr(retour.find("/api/"));
      // Writes are refused only now, after the consent, so the one that fails is the storing of
      // the tokens. The exchange has already taken place, hence echange is true in that row.
      b.coffre->refuser_ecritures(true);
    } else {
      cible = "/api/musique/spotify/retour?state=" + test::parametres_lien(lien)["state"] + c.requete;
    }
    if (c.panne) b.comptes.panne("POST", "/api/token", *c.panne);
    EXPECT_EQ(b.appeler(Methode::Get, cible).corps, PAGE_ECHEC) << c.nom;
    auto s = b.appeler_json(Methode::Get, "/api/musique/spotify");
    EXPECT_EQ(s["erreur"], *c.erreur) << c.nom;
    // A return with the right state uses up the pending sign-in whatever its outcome, so after a
    // failure the author has to start again.
    EXPECT_EQ(s["connexion_en_attente"], false) << c.nom;
    EXPECT_EQ(s["connecte"], false) << c.nom;
    EXPECT_EQ(b.demandes_jetons(), c.echange ? 1u : 0u) << c.nom;
  }
}

// The state sent is the current one, so the repetition alone explains the refusal. It comes from
// the route's extractors as a 400 in plain text, not as the failure page.
TEST(ConnexionSpotify, ParametresRepetesRefuses) {
  BancMusique b;
  b.appeler(Methode::Post, "/api/musique/spotify/connexion");
  const std::string state =
      test::parametres_lien(b.appeler_json(Methode::Get, "/api/musique/spotify")["lien_connexion"])["state"];
  // Each of the three parameters is doubled in turn: code, state, then error.
  const std::vector<std::string> requetes = {"code=a&code=b&state=" + state,
                                             "code=a&state=" + state + "&state=" + state,
                                             "code=a&error=x&error=y&state=" + state};
  for (const auto& q : requetes) {
    auto r = b.appeler(Methode::Get, "/api/musique/spotify/retour?" + q);
    EXPECT_EQ(r.statut, 400) << q;
    EXPECT_EQ(*r.entete("content-type"), "text/plain; charset=utf-8");
  }
  EXPECT_EQ(b.comptes.requetes().size(), 0u);
  // The sign-in is still pending, so a well-formed return could still complete it.
  EXPECT_EQ(b.appeler_json(Methode::Get, "/api/musique/spotify")["connexion_en_attente"], true);
}

// No sign-in is pending, so the failure page is expected. The route passes the request's headers
// on, and de-DE,de must give the same page as plain de.
TEST(ConnexionSpotify, PageDansLaLangueDuNavigateur) {
  BancMusique b;
  auto r = b.appeler(Methode::Get, "/api/musique/spotify/retour?state=x", "", {{"accept-language", "de-DE,de"}});
  EXPECT_EQ(r.corps, page_retour_connexion({{"accept-language", "de"}}, false).corps);
}

// The limit is inclusive: at 600 seconds the sign-in is still pending, at 601 it is gone along
// with its link. The age is measured on the bench's steady clock, instant, not on the Unix time
// used for tokens.
TEST(ConnexionSpotify, AttenteExpireApres600Secondes) {
  BancMusique b;
  b.appeler(Methode::Post, "/api/musique/spotify/connexion");
  noter_erreur_spotify(*b.etat, "hors_ligne");
  b.instant += std::chrono::seconds(600);
  EXPECT_EQ(b.appeler_json(Methode::Get, "/api/musique/spotify")["connexion_en_attente"], true);
  b.instant += std::chrono::seconds(1);
  auto s = b.appeler_json(Methode::Get, "/api/musique/spotify");
  EXPECT_EQ(s["connexion_en_attente"], false);
  EXPECT_TRUE(s["lien_connexion"].is_null());
  // Expiry drops the sign-in only; an error noted earlier is still reported.
  EXPECT_EQ(s["erreur"], "hors_ligne");
}

// With neither file nor variable there is no client id to put in a link, so the start is refused
// as pas_inscrit, nothing becomes pending and the browser is not opened.
TEST(ConnexionSpotify, SansIdentifiant) {
  BancMusique b(std::nullopt);
  auto s = b.appeler_json(Methode::Post, "/api/musique/spotify/connexion");
  EXPECT_EQ(s["erreur"], "pas_inscrit");
  EXPECT_EQ(s["disponible"], false);
  EXPECT_EQ(s["connexion_en_attente"], false);
  EXPECT_TRUE(b.ouvreur->liens().empty());
}

// Four separate scenes, each on its own bench: setting an id, clearing it, an id fixed by the
// environment, and bodies the route refuses.
TEST(ConnexionSpotify, IdentifiantDuClient) {
  const auto fichier = [](BancMusique& b) { return b.rep.chemin() / "spotify-client-id.txt"; };
  {
    BancMusique b(std::nullopt);
    // The length is judged after trimming: abc is 3 characters long, too short despite the spaces
    // around it, and no file is created.
    auto s = b.appeler_json(Methode::Post, "/api/musique/spotify/identifiant", R"({"client_id":"  abc  "})");
    EXPECT_EQ(s["erreur"], "identifiant_invalide");
    EXPECT_FALSE(std::filesystem::exists(fichier(b)));
    s = b.appeler_json(Methode::Post, "/api/musique/spotify/identifiant",
                       R"({"client_id":" \tAbCdEfGh12345678 \n","autre":1})");
    EXPECT_TRUE(s["erreur"].is_null());
    EXPECT_EQ(s["disponible"], true);
    EXPECT_EQ(s["identifiant_fixe"], false);
    // The file holds the trimmed id with no line end, and the id in use changes at once, without a
    // restart.
    EXPECT_EQ(contenu(fichier(b)), "AbCdEfGh12345678");
    EXPECT_EQ(lire_identifiant_client(*b.etat), "AbCdEfGh12345678");
    // Each id breaks one rule: a hyphen, 65 characters, a letter outside ASCII. A refused id must
    // leave the previous one in the file.
    for (const std::string& id :
         std::vector<std::string>{"a-bcdefghijklmnopq", std::string(65, 'a'), "abcdéfghijklmnopq"}) {
      s = b.appeler_json(Methode::Post, "/api/musique/spotify/identifiant", Json{{"client_id", id}}.dump());
      EXPECT_EQ(s["erreur"], "identifiant_invalide") << id;
      EXPECT_EQ(contenu(fichier(b)), "AbCdEfGh12345678");
    }
  }
  {
    // Blank: the file goes, the client id empties, a pending sign-in is cancelled.
    BancMusique b;
    // Started first so that clearing the id has a sign-in to cancel; its link was made with the id
    // that is going away.
    b.appeler(Methode::Post, "/api/musique/spotify/connexion");
    auto s = b.appeler_json(Methode::Post, "/api/musique/spotify/identifiant", R"({"client_id":"   "})");
    EXPECT_TRUE(s["erreur"].is_null());
    EXPECT_EQ(s["disponible"], false);
    EXPECT_EQ(s["connexion_en_attente"], false);
    EXPECT_FALSE(std::filesystem::exists(fichier(b)));
    // Removing again (no file) still succeeds.
    s = b.appeler_json(Methode::Post, "/api/musique/spotify/identifiant", R"({"client_id":""})");
    EXPECT_TRUE(s["erreur"].is_null());
  }
  {
    // From the environment: fixed, whatever the body says.
    BancMusique b(std::nullopt, std::string("  EnvId0123456789abcd  "));
    auto s = b.appeler_json(Methode::Get, "/api/musique/spotify");
    EXPECT_EQ(s["identifiant_fixe"], true);
    EXPECT_EQ(lire_identifiant_client(*b.etat), "EnvId0123456789abcd");
    // A blank id would clear a stored one, but an id from the environment cannot be changed
    // through the route: the answer is identifiant_fixe and the service stays available.
    s = b.appeler_json(Methode::Post, "/api/musique/spotify/identifiant", R"({"client_id":""})");
    EXPECT_EQ(s["erreur"], "identifiant_fixe");
    EXPECT_EQ(s["disponible"], true);
  }
  {
    BancMusique b;
    // Valid JSON with client_id missing, a number or null gets a 422; null does not count as blank
    // and clears nothing. Text that is not JSON gets a 400 instead.
    const Json corps_refuses[] = {Json::object(), Json{{"client_id", 5}}, Json{{"client_id", nullptr}}};
    for (const auto& c : corps_refuses) {
      auto r = b.appeler(Methode::Post, "/api/musique/spotify/identifiant", c.dump());
      EXPECT_EQ(r.statut, 422) << c.dump();
    }
    EXPECT_EQ(b.appeler(Methode::Post, "/api/musique/spotify/identifiant", "{").statut, 400);
  }
}

// Which client id a new state starts with, given the content of the file and the variable, and
// whether the routes may change it afterwards.
TEST(ConnexionSpotify, IdentifiantAuDemarrage) {
  struct Cas {
    std::optional<std::string> fichier, variable;
    std::string attendu;
    bool fixe;
  };
  // The file's id is trimmed, then held to the same rules as one sent to the route: 15 characters
  // or a hyphen read as no id at all. A blank variable counts as unset and leaves the file in
  // charge. Any other wins and is only trimmed, so x y is kept although its space and length would
  // be refused in a file.
  const Cas cas[] = {
      {" AbCdEfGh12345678\n", std::nullopt, "AbCdEfGh12345678", false},
      {"AbCdEfGh1234567", std::nullopt, "", false},
      {"AbCdEfGh-12345678", std::nullopt, "", false},
      {"AbCdEfGh12345678", std::string("   "), "AbCdEfGh12345678", false},
      {"AbCdEfGh12345678", std::string(" x y "), "x y", true},
      {std::nullopt, std::nullopt, "", false},
  };
  for (const auto& c : cas) {
    BancMusique b(c.fichier, c.variable);
    EXPECT_EQ(lire_identifiant_client(*b.etat), c.attendu) << c.fichier.value_or("-");
    // An id fixed by the environment leaves no file path in the state, so there is nowhere to
    // write another.
    EXPECT_EQ(b.etat->fichier_identifiant.has_value(), !c.fixe);
    EXPECT_EQ(statut_spotify(*b.etat).identifiant_fixe, c.fixe);
  }
}

// Each address the environment gives, or the service's own; one refused turns the whole service
// off, never back to its public hosts.
TEST(ConnexionSpotify, AdressesDesServices) {
  test::RepertoireTemporaire rep;
  const auto coffre = std::make_shared<CoffreMemoire>();
  struct Cas {
    std::optional<std::string> comptes, api;
    std::string base_comptes, base_api;  // empty: refused
    std::string refusees;
  };
  const Cas cas[] = {
      {std::nullopt, std::nullopt, "https://accounts.spotify.com", "https://api.spotify.com/v1", ""},
      {"http://127.0.0.1:9/", "https://musique.exemple", "http://127.0.0.1:9", "https://musique.exemple/v1", ""},
      {"http://localhost:9", "http://127.0.0.1:8/", "http://localhost:9", "http://127.0.0.1:8/v1", ""},
      {"http://musique.exemple", "ftp://127.0.0.1", "", "", "ZARN_SPOTIFY_COMPTES_ADRESSE, ZARN_SPOTIFY_API_ADRESSE"},
      {"http://127.0.0.1:9/api", std::nullopt, "", "", "ZARN_SPOTIFY_COMPTES_ADRESSE"},
      {std::nullopt, "http://localhost/v1", "", "", "ZARN_SPOTIFY_API_ADRESSE"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.comptes.value_or("-") + " / " + c.api.value_or("-"));
    // Set before the state is created, since that is when the addresses are read.
    test::Variable v1("ZARN_SPOTIFY_COMPTES_ADRESSE", c.comptes);
    test::Variable v2("ZARN_SPOTIFY_API_ADRESSE", c.api);
    test::Variable v3("ZARN_SPOTIFY_CLIENT_ID", std::string(test::CLIENT_ESSAI));
    // No link opener is needed, as no sign-in starts here. The delay is left out too, so the
    // client options checked below are the defaults.
    auto etat = creer_etat_spotify(rep.chemin(), coffre, nullptr, 1);
    if (c.refusees.empty()) {
      EXPECT_EQ(etat->base_comptes, c.base_comptes);
      EXPECT_EQ(etat->base_api, c.base_api);
    } else {
      // Both bases carry the same refusal, even when only one address was wrong, so code using
      // either one stops.
      EXPECT_EQ(etat->base_comptes, tl::unexpected(config::AdresseRefusee{c.refusees}));
      EXPECT_EQ(etat->base_api, tl::unexpected(config::AdresseRefusee{c.refusees}));
    }
    const auto s = statut_spotify(*etat);
    EXPECT_EQ(s.disponible, c.refusees.empty());
    EXPECT_EQ(s.adresse_refusee, c.refusees.empty() ? std::nullopt : std::optional(c.refusees));
    EXPECT_EQ(etat->client_http->options().delai, std::chrono::seconds(20));
    // A redirect comes back as an ordinary reply, so a request carrying a token or a code is not
    // sent on to another host.
    EXPECT_FALSE(etat->client_http->options().suivre_redirections);
  }
}

// A signed-in account whose addresses are refused at the next start: every route says so and
// sends nothing, to either host, and the tokens stay for when an address is set right.
TEST(ConnexionSpotify, AdresseRefuseeNEnvoieRienEtGardeLesJetons) {
  BancMusique b;
  b.connecter();
  const auto jetons = b.entree();
  const auto liens = b.ouvreur->liens().size();
  const auto requetes = b.comptes.requetes().size() + b.api.requetes().size();
  b.etat->base_comptes = b.etat->base_api = tl::unexpected(config::AdresseRefusee{"ZARN_SPOTIFY_API_ADRESSE"});
  // Tokens last 3600 seconds here, so 7200 leaves them well past their end.
  b.maintenant += 7200;  // the access token has expired: a refresh would be due

  struct Cas {
    Methode methode;
    std::string cible, corps;
  };
  // The command has a valid body, so its answer comes from the refused address and not from the
  // parsing.
  const Cas cas[] = {
      {Methode::Get, "/api/musique/spotify/lecteur", ""},
      {Methode::Get, "/api/musique/spotify/playlists", ""},
      {Methode::Post, "/api/musique/spotify/commande", R"({"action":"jouer"})"},
      {Methode::Post, "/api/musique/spotify/connexion", ""},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.cible);
    // appeler_json throws on any status but 200, so this also checks that the refusal is reported
    // in the JSON and not as an HTTP error.
    const auto r = b.appeler_json(c.methode, c.cible, c.corps);
    EXPECT_EQ(r["erreur"], "adresse_refusee");
  }
  const auto s = b.appeler_json(Methode::Get, "/api/musique/spotify");
  EXPECT_EQ(s["disponible"], false);
  EXPECT_EQ(s["adresse_refusee"], "ZARN_SPOTIFY_API_ADRESSE");
  EXPECT_EQ(s["connexion_en_attente"], false);
  EXPECT_EQ(b.ouvreur->liens().size(), liens);
  EXPECT_EQ(b.comptes.requetes().size() + b.api.requetes().size(), requetes);
  // The vault entry is compared as raw text: neither a refresh nor a sign-out may have rewritten
  // it.
  EXPECT_EQ(b.entree(), jetons);
}

// Signing out with no tokens stored still succeeds, clears an error noted earlier and contacts no
// service. The client id stays, which keeps disponible true.
TEST(ConnexionSpotify, DeconnexionSansRien) {
  BancMusique b;
  noter_erreur_spotify(*b.etat, "coffre");
  auto s = b.appeler_json(Methode::Post, "/api/musique/spotify/deconnexion");
  EXPECT_EQ(s["connecte"], false);
  EXPECT_TRUE(s["erreur"].is_null());
  EXPECT_EQ(s["disponible"], true);
  EXPECT_EQ(b.comptes.requetes().size(), 0u);
}

}  // namespace
}  // namespace zarn::musique
