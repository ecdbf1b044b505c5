/*
 * Runs a real HTTP server inside the test process and checks what clients receive over the socket.
 * Each test builds routes with routeur_essai, gives them to a ServeurEssai and sends requests,
 * either one by one through the server helper or over a kept ClientHttp connection. The handlers
 * answer short texts that show what reached them, such as a parsed value, a body size or a
 * language. The last tests look at the sockets themselves, a port already taken, and a stop while
 * a handler is still busy.
 */
#include "serveur/http/serveur.hpp"

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "serveur/http/tests/table_routes.hpp"

#include <boost/asio.hpp>

#include <atomic>
#include <filesystem>
#include <future>
#include <thread>

#include "noyau/erreur.hpp"
#include "serveur/fonctionnalites.hpp"
#include "serveur/http/gardes.hpp"
#include "serveur/http/tests/test_commun.hpp"
#include "serveur/projets/sante.hpp"

using namespace zarn;
using namespace zarn::http;
using zarn::test::RequeteTest;

namespace {

struct Fiche {
  std::string nom;
  int rang = 0;
};
// Both members are required: at() throws when one is absent and get_to when the type is wrong.
// This is how {"nom":3} becomes a 422, while text that does not parse is a 400.
void from_json(const json::Json& j, Fiche& f) {
  j.at("nom").get_to(f.nom);
  j.at("rang").get_to(f.rang);
}

ReponseHttp texte(std::string t) { return ReponseHttp{200, {{"content-type", "text/plain"}}, std::move(t)}; }

// A router of its own rather than the process's: the real feature routes would take these paths
// first. Its routes declare the limits, session rules and execution the table gives their paths.
Routeur routeur_essai(std::atomic<int>* appels = nullptr) {
  // This ajouter hides the base one only inside this function. The struct adds no data, so
  // returning it as a plain Routeur loses nothing. Routes added later to the returned router go
  // through the base method and do not look up the table.
  struct RouteurTable : Routeur {
    void ajouter(Methode m, std::string_view chemin, Gestionnaire g) {
      const LigneRoute* l = chercher_route(m, chemin);
      // A path and method absent from the table give a null line, and the route then takes the
      // default rules.
      Routeur::ajouter(m, chemin, std::move(g), l ? Regles{l->limite, l->session, l->execution} : Regles{});
    }
  } r;
  r.ajouter(Methode::Get, "/api/sante",
            [](const Requete&) { return repondre_json(json::JsonOrdonne(sante(EtatServeur{}))); });
  r.ajouter(Methode::Get, "/api/mangas", [](const Requete&) { return texte("liste"); });
  // Answers name/rank/body size, so one string proves both the parsing and the bytes received:
  // {"nom":"Kael","rang":2} gives "Kael/2/23". The counter is raised before parsing, so it counts
  // calls, even those whose body is refused. It is held by pointer and must outlive the server.
  r.ajouter(Methode::Post, "/api/mangas", [appels](const Requete& q) {
    if (appels) ++*appels;
    auto f = corps_json_en<Fiche>(q);
    if (!f) return f.error();
    return texte(f->nom + "/" + std::to_string(f->rang) + "/" + std::to_string(q.corps.size()));
  });
  r.ajouter(Methode::Get, "/api/mangas/{manga_id}", [](const Requete& q) {
    auto id = entier_chemin(q, "manga_id");
    if (!id) return id.error();
    // The id 404 stands in for an element that does not exist, to see a handler's own error go out
    // as JSON.
    if (*id == 404) return reponse_erreur(Erreur::introuvable());
    return texte("manga " + std::to_string(*id));
  });
  r.ajouter(Methode::Post, "/api/import/{id}/fichier", [appels](const Requete& q) {
    if (appels) ++*appels;
    return texte(std::to_string(q.corps.size()));
  });
  // Sets two of the security headers itself, with values unlike the server's, so that a test can
  // see which one is sent.
  r.ajouter(Methode::Get, "/api/mangas/{manga_id}/univers/images/{id}", [](const Requete&) {
    ReponseHttp rep = texte("image");
    rep.entetes.emplace_back("content-security-policy", "default-src 'none'");
    rep.entetes.emplace_back("x-content-type-options", "propre");
    return rep;
  });
  // The brackets make an empty language visible as "[]" and show any stray space.
  r.ajouter(Methode::Get, "/api/savoir-faire", [](const Requete& q) { return texte("[" + q.langue + "]"); });
  r.ajouter(Methode::Post, "/api/aide", [](const Requete&) -> ReponseHttp { throw std::runtime_error("panne"); });
  r.ajouter(Methode::Get, "/api/ia/modeles", [](const Requete& q) {
    // An absent parameter answers "(rien)", which keeps it distinct from one that is present but
    // empty.
    auto v = q.parametre_requete("q");
    return texte(v ? *v : "(rien)");
  });
  // Answers 200 on purpose, so a test tells the fallback by its text and not by its status. The
  // method is printed by name, and an unknown one prints as nothing: BREW /pot gives "secours
  // /pot" with two spaces.
  r.secours([](const Requete& q) { return texte("secours " + std::string(nom_methode(q.methode)) + " " + q.chemin); });
  return r;
}

// Requires each header exactly once, with its exact value. A missing header fails on the count,
// and the test on the pointer then avoids dereferencing null, because an EXPECT lets the function
// go on.
void verifier_entetes_securite(const test::ReponseTest& r) {
  const std::vector<std::pair<std::string, std::string>> attendus{
      {"x-content-type-options", "nosniff"},
      {"x-frame-options", "DENY"},
      {"referrer-policy", "no-referrer"},
      {"content-security-policy",
       "script-src 'self'; default-src 'self'; img-src 'self' blob: data: https://i.scdn.co https://mosaic.scdn.co "
       "https://*.spotifycdn.com; connect-src 'self' blob:; object-src 'none'; base-uri 'none'; frame-ancestors "
       "'none'; form-action 'self'; "
       "frame-src https://www.youtube-nocookie.com https://open.spotify.com https://widget.deezer.com"},
  };
  for (const auto& [nom, valeur] : attendus) {
    EXPECT_EQ(r.nombre(nom), 1u) << nom;
    if (r.entete(nom)) {
      EXPECT_EQ(*r.entete(nom), valeur) << nom;
    }
  }
}

const std::string JSON = "application/json";

}  // namespace

// One request and its expected reply. avec_jeton decides whether the server's token is added, so
// the same path can be seen with it (200) and without it (401).
struct CasReponse {
  std::string nom;
  RequeteTest requete;
  bool avec_jeton;
  int statut;
  std::string corps;  // empty: not checked
  std::string type;   // expected content-type prefix; empty: not checked
};

TEST(ServeurHttp, ReponsesEtRefus) {
  test::ServeurEssai s(routeur_essai());
  // Builds the request by hand instead of with s.requete, so that the token is present only where
  // a case asks for it.
  auto req = [](std::string m, std::string cible, std::string corps = {}, test::EntetesTest e = {}) {
    RequeteTest r;
    r.methode = std::move(m);
    r.cible = std::move(cible);
    r.corps = std::move(corps);
    r.entetes = std::move(e);
    return r;
  };
  const test::EntetesTest json{{"Content-Type", "application/json"}};
  // Body refusals come in three kinds: 415 when the content type is missing or not JSON, 400 when
  // the text does not parse, 422 when it parses but has the wrong shape. Path integers accept a
  // sign, so -3 passes, while letters and a number too large for the type give 400. Paths under
  // /api need the token, even when they end at the fallback; POST / and BREW /pot reach it without
  // one. An Origin of "null" is refused with 403.
  const std::vector<CasReponse> cas{
      {"route GET", req("GET", "/api/mangas"), true, 200, "liste", "text/plain"},
      {"JSON valide", req("POST", "/api/mangas", R"({"nom":"Kael","rang":2})", json), true, 200, "Kael/2/23", ""},
      {"JSON avec paramètre de type",
       req("POST", "/api/mangas", R"({"nom":"a","rang":1})", {{"Content-Type", "application/json; charset=utf-8"}}),
       true, 200, "a/1/20", ""},
      {"sans type de contenu", req("POST", "/api/mangas", R"({"nom":"a","rang":1})"), true, 415, "", "text/plain"},
      {"type texte", req("POST", "/api/mangas", R"({"nom":"a","rang":1})", {{"Content-Type", "text/plain"}}), true, 415,
       "", "text/plain"},
      {"JSON mal formé", req("POST", "/api/mangas", R"({"nom":)", json), true, 400, "", "text/plain"},
      {"mauvaise forme", req("POST", "/api/mangas", R"({"nom":3})", json), true, 422, "", "text/plain"},
      {"paramètre entier", req("GET", "/api/mangas/42"), true, 200, "manga 42", ""},
      {"paramètre négatif", req("GET", "/api/mangas/-3"), true, 200, "manga -3", ""},
      {"paramètre non entier", req("GET", "/api/mangas/abc"), true, 400, "", "text/plain"},
      {"paramètre trop grand", req("GET", "/api/mangas/99999999999999999999"), true, 400, "", "text/plain"},
      {"erreur du gestionnaire", req("GET", "/api/mangas/404"), true, 404,
       R"({"code":"introuvable","message":"Cet élément n'existe pas ou plus."})", JSON},
      {"exception du gestionnaire", req("POST", "/api/aide", "{}", json), true, 500,
       R"({"code":"interne","message":"Un problème est survenu. Rien n'a été perdu."})", JSON},
      {"méthode refusée", req("PUT", "/api/mangas"), true, 405, "", ""},
      {"GET d'un chemin POST seul", req("GET", "/api/aide"), true, 405, "", ""},
      {"barre finale", req("GET", "/api/mangas/"), true, 200, "secours GET /api/mangas/", ""},
      {"/api seul", req("GET", "/api"), true, 200, "secours GET /api", ""},
      {"chemin d'API inconnu", req("GET", "/api/rien/du/tout"), true, 200, "secours GET /api/rien/du/tout", ""},
      {"POST / au secours", req("POST", "/", "x"), false, 200, "secours POST /", ""},
      {"méthode inconnue au secours", req("BREW", "/pot"), false, 200, "secours  /pot", ""},
      {"paramètre de requête décodé", req("GET", "/api/ia/modeles?a=1&q=deux+mots%21"), true, 200, "deux mots!", ""},
      {"401", req("GET", "/api/mangas"), false, 401, "", JSON},
      {"403", req("GET", "/", "", {{"Origin", "null"}}), false, 403, "", JSON},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    // A copy, because the table is const and the token is only known once the server runs.
    RequeteTest r = c.requete;
    if (c.avec_jeton) r.entetes.emplace_back("x-zarn-jeton", s.jeton());
    auto rep = s.envoyer(r);
    EXPECT_EQ(rep.statut, c.statut) << rep.erreur << " " << rep.corps;
    if (!c.corps.empty()) {
      EXPECT_EQ(rep.corps, c.corps);
    }
    if (!c.type.empty()) {
      ASSERT_NE(rep.entete("content-type"), nullptr);
      EXPECT_TRUE(rep.entete("content-type")->starts_with(c.type)) << *rep.entete("content-type");
    }
    // Run for every case, so refusals and the 500 from an exception must carry the security
    // headers as well as normal answers.
    verifier_entetes_securite(rep);
  }
}

// Allow lists the methods of that path only. HEAD appears next to GET although routeur_essai never
// registers it, and a path with POST alone lists just "POST".
TEST(ServeurHttp, MethodeRefuseeListeLesMethodes) {
  test::ServeurEssai s(routeur_essai());
  auto rep = s.envoyer(s.requete("PUT", "/api/mangas"));
  EXPECT_EQ(rep.statut, 405);
  ASSERT_NE(rep.entete("allow"), nullptr);
  EXPECT_EQ(*rep.entete("allow"), "GET,HEAD,POST");
  rep = s.envoyer(s.requete("DELETE", "/api/aide"));
  EXPECT_EQ(rep.statut, 405);
  ASSERT_NE(rep.entete("allow"), nullptr);
  EXPECT_EQ(*rep.entete("allow"), "POST");
}

// The server fills in only the headers the handler left out: the two set by the image route keep
// their values and the policy is not sent twice, while the other two get the usual ones.
TEST(ServeurHttp, EntetesDuGestionnaireGardes) {
  test::ServeurEssai s(routeur_essai());
  auto rep = s.envoyer(s.requete("GET", "/api/mangas/1/univers/images/2"));
  EXPECT_EQ(rep.statut, 200);
  EXPECT_EQ(rep.nombre("content-security-policy"), 1u);
  EXPECT_EQ(*rep.entete("content-security-policy"), "default-src 'none'");
  EXPECT_EQ(*rep.entete("x-content-type-options"), "propre");
  EXPECT_EQ(*rep.entete("x-frame-options"), "DENY");
  EXPECT_EQ(*rep.entete("referrer-policy"), "no-referrer");
}

// HEAD must announce the length the GET body would have and send none of it: for /api/mangas the
// GET answers "liste", so HEAD says 5 with an empty body. Both use one connection, where any stray
// body byte would spoil the reading of the next reply.
TEST(ServeurHttp, HeadCommeGetSansCorps) {
  test::ServeurEssai s(routeur_essai());
  for (std::string cible : {"/api/mangas", "/api/mangas/7", "/api/sante"}) {
    SCOPED_TRACE(cible);
    test::ClientHttp client(s.port());
    auto get = client.envoyer(s.requete("GET", cible));
    auto head = client.envoyer(s.requete("HEAD", cible));
    EXPECT_EQ(head.statut, get.statut);
    EXPECT_EQ(head.corps, "");
    ASSERT_NE(head.entete("content-length"), nullptr);
    EXPECT_EQ(*head.entete("content-length"), std::to_string(get.corps.size()));
    EXPECT_EQ(*head.entete("content-type"), *get.entete("content-type"));
    verifier_entetes_securite(head);
    // The connection stays usable after a HEAD.
    EXPECT_EQ(client.envoyer(s.requete("GET", cible)).corps, get.corps);
  }
}

// Five requests share one connection, which stays open after each reply. Only the request carrying
// Connection: close ends it, and that one is still answered in full first.
TEST(ServeurHttp, ConnexionGardeeEntreRequetes) {
  test::ServeurEssai s(routeur_essai());
  test::ClientHttp client(s.port());
  for (int i = 0; i < 5; ++i) {
    auto rep = client.envoyer(s.requete("GET", "/api/mangas/" + std::to_string(i)));
    EXPECT_EQ(rep.corps, "manga " + std::to_string(i));
    EXPECT_TRUE(client.connecte());
  }
  RequeteTest fin = s.requete("GET", "/api/mangas");
  fin.entetes.emplace_back("Connection", "close");
  EXPECT_EQ(client.envoyer(fin).statut, 200);
  EXPECT_FALSE(client.connecte());
}

// One body size sent to one path. taille is in bytes, and morcele sends the body chunked instead
// of with a declared length.
struct CasLimite {
  std::string nom;
  std::string cible;
  std::size_t taille;
  bool morcele;
  int statut;
};

// The limit is inclusive: 2'097'152 bytes pass on /api/mangas and 2'097'153 give 413, whether
// chunked or not. The import route has its own larger limit from the table. A refused body must
// never reach the handler, which the call counter shows.
TEST(ServeurHttp, LimitesDeCorps) {
  // Declared before the server, so it is destroyed after it; the handlers keep a pointer to it.
  std::atomic<int> appels{0};
  test::ServeurEssai s(routeur_essai(&appels));
  const std::size_t deux_mio = 2'097'152;
  const std::size_t manuscrit = 62'915'584;
  const std::vector<CasLimite> cas{
      {"2 Mio exactement", "/api/mangas", deux_mio, false, 200},
      {"2 Mio et un octet", "/api/mangas", deux_mio + 1, false, 413},
      {"2 Mio morcelés", "/api/mangas", deux_mio, true, 200},
      {"2 Mio et un octet morcelés", "/api/mangas", deux_mio + 1, true, 413},
      {"manuscrit exactement", "/api/import/3/fichier", manuscrit, false, 200},
      {"manuscrit et un octet", "/api/import/3/fichier", manuscrit + 1, false, 413},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    // A JSON text of the exact size: a string member padded with spaces.
    std::string corps;
    if (c.cible == "/api/mangas") {
      corps = R"({"nom":"x","rang":1})";
      // The spaces follow the closing brace, where JSON allows them. The text is 20 bytes, so the
      // 2 MiB case adds 2'097'132. A size under 20 would wrap the unsigned subtraction, so cases
      // for this path must stay above it.
      corps.append(c.taille - corps.size(), ' ');
    } else {
      corps.assign(c.taille, 'z');
    }
    auto r = s.requete("POST", c.cible, corps, {{"Content-Type", "application/json"}});
    // A chunked body declares no length up front, so the server can only find the excess by
    // counting what arrives.
    if (c.morcele) r.entetes.emplace_back("Transfer-Encoding", "chunked");
    // The handler raises the counter before answering, so once the reply is in, comparing with
    // this value tells whether this request ran it.
    int avant = appels;
    auto rep = s.envoyer(r);
    EXPECT_EQ(rep.statut, c.statut) << rep.erreur;
    if (c.statut == 413) {
      EXPECT_EQ(rep.corps, "Failed to buffer the request body: length limit exceeded");
      EXPECT_TRUE(rep.entete("content-type") && rep.entete("content-type")->starts_with("text/plain"));
      EXPECT_EQ(appels, avant) << "le gestionnaire ne doit pas tourner";
      verifier_entetes_securite(rep);
    } else {
      EXPECT_EQ(appels, avant + 1);
      // Both handlers end their text with the body size, "x/1/2097152" for one and the bare number
      // for the other, so one check proves that no byte was lost.
      EXPECT_TRUE(rep.corps.ends_with(std::to_string(c.taille))) << rep.corps;
    }
  }
  // The server keeps serving after the refusals.
  EXPECT_EQ(s.envoyer(s.requete("GET", "/api/mangas")).statut, 200);
}

struct CasLangue {
  std::string nom;
  test::EntetesTest entetes;
  std::string attendu;
};

// Only an absent or unreadable header falls back to "fr". An empty value is kept as empty, a
// regional form such as en-GB is not shortened, and when the header is repeated the first one
// wins.
TEST(ServeurHttp, LangueDeLaRequete) {
  test::ServeurEssai s(routeur_essai());
  const std::vector<CasLangue> cas{
      {"absente", {}, "[fr]"},
      {"en-GB telle quelle", {{"X-Zarn-Langue", "en-GB"}}, "[en-GB]"},
      {"vide", {{"x-zarn-langue", ""}}, "[]"},
      {"pas de rognage", {{"x-zarn-langue", "de "}}, "[de]"},  // the transport trims header values
      {"illisible", {{"x-zarn-langue", "\xC3\xA9s"}}, "[fr]"},
      {"la première compte", {{"x-zarn-langue", "it"}, {"x-zarn-langue", "pt"}}, "[it]"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    auto rep = s.envoyer(s.requete("GET", "/api/savoir-faire", "", c.entetes));
    EXPECT_EQ(rep.corps, c.attendu);
  }
}

// A Content-Length that is not a number fails before any route is chosen, yet the 400 must still
// carry the security headers.
TEST(ServeurHttp, RequeteMalFormee) {
  test::ServeurEssai s(routeur_essai());
  // A raw socket: the test client cannot write a broken request.
  boost::asio::io_context ioc;
  boost::asio::ip::tcp::socket sock(ioc);
  sock.connect({boost::asio::ip::address_v4::loopback(), s.port()});
  std::string brut =
      "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(s.port()) + "\r\nContent-Length: abc\r\n\r\n";
  boost::asio::write(sock, boost::asio::buffer(brut));
  std::string recu;
  boost::system::error_code ec;
  char tampon[1024];
  // Reads until an error, normally the end of stream when the server closes after the 400. If the
  // server kept the connection open, this loop would block, so the close is part of what is
  // tested.
  while (!ec) {
    std::size_t n = sock.read_some(boost::asio::buffer(tampon), ec);
    recu.append(tampon, n);
  }
  EXPECT_TRUE(recu.starts_with("HTTP/1.1 400")) << recu;
  EXPECT_NE(recu.find("x-frame-options: DENY"), std::string::npos);
}

// A program started by exec must not inherit the server's sockets, or it could keep the port and
// the connections alive. The test walks the process's own descriptors through /proc, so it needs
// Linux.
TEST(ServeurHttp, SocketsFermeesALExec) {
  test::ServeurEssai s(routeur_essai());
  test::ClientHttp client(s.port());
  // This exchange ensures that an accepted socket exists, and the client stays open to keep it
  // there during the walk.
  ASSERT_EQ(client.envoyer(s.requete("GET", "/api/mangas")).statut, 200);
  // Every socket of this process bound to the server's port: the listener and the accepted one.
  int trouvees = 0;
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
    int fd = std::stoi(e.path().filename().string());
    struct stat st {};
    // Skips anything that is not a socket, including the descriptor the directory walk itself has
    // open.
    if (fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode)) continue;
    sockaddr_in a{};
    socklen_t l = sizeof a;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&a), &l) != 0 || a.sin_family != AF_INET) continue;
    // getsockname gives the local end. The client's socket is in this process too, but its local
    // port is another one, so it is not counted.
    if (ntohs(a.sin_port) != s.port()) continue;
    ++trouvees;
    EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC) << "fd " << fd;
  }
  // Without this count the test would pass even if the walk matched nothing.
  EXPECT_GE(trouvees, 2);
}

// Binding a port in use comes back as an error value to be tested, not as an exception.
TEST(ServeurHttp, PortDejaPris) {
  test::ServeurEssai s(routeur_essai());
  auto second = ServeurHttp::lier(s.port());
  ASSERT_FALSE(second.has_value());
  EXPECT_EQ(second.error(), std::errc::address_in_use);
}

// A stop closes the listener and idle connections but lets a running handler finish and its answer
// go out. entre tells the test that the handler is running, and relacher keeps it there until the
// refusal of new connections has been seen. Both are declared before the server because the
// handler holds them by reference.
TEST(ServeurHttp, ArretLaisseFinirLaReponseEnCours) {
  std::promise<void> entre;
  std::atomic<bool> relacher{false};
  Routeur r = routeur_essai();
  r.ajouter(Methode::Post, "/api/mangas/nouveau", [&](const Requete&) {
    // A promise can be set only once, so this route must be called only once per test.
    entre.set_value();
    while (!relacher) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return texte("fini");
  });
  test::ServeurEssai s(std::move(r));
  // Left open and idle after one reply, to check at the end that the stop closes such connections.
  test::ClientHttp inactif(s.port());
  ASSERT_EQ(inactif.envoyer(s.requete("GET", "/api/mangas")).statut, 200);

  // Sent from another thread, because the call blocks until the handler is released further down.
  auto lente =
      std::async(std::launch::async, [&] { return s.envoyer(s.requete("POST", "/api/mangas/nouveau", "{}")); });
  entre.get_future().wait();
  // Also on its own thread: the stop waits for the pending answer, and only this thread can
  // release it.
  auto arret = std::async(std::launch::async, [&] { s.serveur().arreter(); });
  // The listener closes at once: a new connection is refused while the answer is pending.
  test::ReponseTest refusee;
  // The stop may not have closed the listener yet when the first attempt is made, so it is retried
  // up to 200 times with pauses of 5 ms, about a second of waiting. A status of 0 means that no
  // reply came.
  for (int i = 0; i < 200; ++i) {
    refusee = envoyer_http(s.port(), s.requete("GET", "/api/mangas"));
    if (refusee.statut == 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // An EXPECT and not an ASSERT: leaving here would skip the release below, while the futures from
  // std::async wait in their destructors for their tasks.
  EXPECT_EQ(refusee.statut, 0);
  relacher = true;
  auto rep = lente.get();
  EXPECT_EQ(rep.statut, 200);
  EXPECT_EQ(rep.corps, "fini");
  // The late answer tells its client not to reuse the connection, since the server is going away.
  EXPECT_EQ(*rep.entete("connection"), "close");
  // Waits for the stop to finish, so that the idle connection is tested only afterwards.
  arret.get();
  // The idle keep-alive connection was closed by the stop.
  EXPECT_EQ(inactif.envoyer(s.requete("GET", "/api/mangas")).statut, 0);
}

// A handler that does not finish cannot hold up the stop: past delai_arret, 200 ms here, the
// server gives up on it and its client gets no answer. The stop is called on the test's own
// thread, so merely getting past it is part of the proof.
TEST(ServeurHttp, ArretBorneMalgreUnGestionnaireBloque) {
  std::promise<void> entre;
  std::atomic<bool> relacher{false};
  Routeur r = routeur_essai();
  r.ajouter(Methode::Post, "/api/mangas/nouveau", [&](const Requete&) {
    entre.set_value();
    while (!relacher) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return texte("trop tard");
  });
  test::ServeurEssai s(std::move(r),
                       {.fils_reseau = 2, .fils_bloquants = 2, .delai_arret = std::chrono::milliseconds(200)});
  auto lente =
      std::async(std::launch::async, [&] { return s.envoyer(s.requete("POST", "/api/mangas/nouveau", "{}")); });
  entre.get_future().wait();
  s.serveur().arreter();  // returns although the handler still runs
  s.serveur().attendre();
  EXPECT_EQ(lente.get().statut, 0);
  // Released only after the client's failure has been checked; any earlier, the handler might have
  // answered within the delay.
  relacher = true;
}
