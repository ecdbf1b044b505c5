// The transport against a hostile local client: bounded buffers, deadlines, the connection cap,
// bodies no handler reads, broken framing and absolute-form targets.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "kit_test/connexion_brute.hpp"
#include "serveur/http/requete.hpp"
#include "serveur/http/serveur.hpp"
#include "serveur/http/tests/test_commun.hpp"

using namespace zarn;
using namespace zarn::http;
using namespace std::chrono_literals;

namespace {

ReponseHttp texte(std::string t) { return ReponseHttp{200, {{"content-type", "text/plain"}}, std::move(t)}; }

Routeur routeur_essai(std::atomic<int>* corps_lus = nullptr) {
  Routeur r;
  r.ajouter(Methode::Get, "/api/sante", [](const Requete&) { return texte("sain"); });
  r.ajouter(Methode::Post, "/api/mangas", [corps_lus](const Requete& q) {
    if (corps_lus) ++*corps_lus;
    return texte(std::to_string(q.corps.size()));
  });
  r.secours(
      [](const Requete& q) {
        // A reply larger than the socket buffers: a client that does not read it leaves the write waiting.
        if (q.chemin == "/gros") return texte(std::string(1 << 20, 'g'));
        return texte("page " + q.chemin + (q.requete.empty() ? "" : "?" + q.requete));
      },
      Execution::Immediate);
  return r;
}

OptionsServeur options(std::chrono::milliseconds lecture, std::chrono::milliseconds inactif, std::size_t max = 256) {
  return {.fils_reseau = 2,
          .fils_bloquants = 4,
          .delai_arret = 3000ms,
          .delai_lecture = lecture,
          .delai_inactif = inactif,
          .connexions_max = max};
}

std::string tete(const test::ServeurEssai& s, std::string ligne, std::string entetes = {}) {
  return ligne + "\r\nHost: " + s.hote() + "\r\n" + s.ligne_jeton() + "\r\n" + entetes + "\r\n";
}

}  // namespace

struct CasBrut {
  std::string nom;
  std::string requete;  // built by the test from the server's host and token
  std::string debut;    // what the answer must start with
  std::string contient;
};

// Each attack on its own connection: the answer, then the server closes.
TEST(DurcissementHttp, AttaquesDUneConnexion) {
  test::ServeurEssai s(routeur_essai(), options(30s, 30s));
  const std::string morcele = "Transfer-Encoding: chunked\r\nContent-Type: application/json\r\n";
  const std::string enorme(512 * 1024, 'a');
  const std::vector<CasBrut> cas{
      {"extension de morceau démesurée", tete(s, "POST /api/mangas HTTP/1.1", morcele) + "1;" + enorme, "HTTP/1.1 400",
       ""},
      {"en-queue démesurée", tete(s, "POST /api/mangas HTTP/1.1", morcele) + "1\r\nx\r\n0\r\nX-Long: " + enorme,
       "HTTP/1.1 400", ""},
      {"taille de morceau illisible", tete(s, "POST /api/mangas HTTP/1.1", morcele) + "zz\r\n", "HTTP/1.1 400", ""},
      {"morceau sans fin de ligne", tete(s, "POST /api/mangas HTTP/1.1", morcele) + "1\r\nxyz\r\n\r\n", "HTTP/1.1 400",
       ""},
      {"en-tête démesuré", tete(s, "GET / HTTP/1.1", "X-Long: " + enorme + "\r\n"), "HTTP/1.1 431", ""},
      {"cible absolue réduite", tete(s, "GET http://" + s.hote() + "/api/sante?x=1 HTTP/1.1", "Connection: close\r\n"),
       "HTTP/1.1 200", "\r\n\r\nsain"},
      {"cible absolue vers le secours", tete(s, "GET http://" + s.hote() + " HTTP/1.1", "Connection: close\r\n"),
       "HTTP/1.1 200", "page /"},
      {"autre schéma refusé", tete(s, "GET ftp://" + s.hote() + "/api/sante HTTP/1.1"), "HTTP/1.1 400", ""},
      {"forme d'autorité refusée", tete(s, "CONNECT " + s.hote() + " HTTP/1.1"), "HTTP/1.1 400", ""},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    std::string recu = test::echanger_brut(s.port(), c.requete);
    EXPECT_TRUE(recu.starts_with(c.debut)) << recu.substr(0, 200);
    if (!c.contient.empty()) {
      EXPECT_NE(recu.find(c.contient), std::string::npos) << recu.substr(0, 300);
    }
  }
  EXPECT_EQ(s.envoyer(s.requete("GET", "/api/sante")).statut, 200);
}

// The page and the reading routes never wait for a body: the answer comes before any of the
// announced 2 MiB is sent, and the connection then closes.
TEST(DurcissementHttp, CorpsJamaisLuHorsDesRoutesQuiLeLisent) {
  std::atomic<int> corps_lus{0};
  test::ServeurEssai s(routeur_essai(&corps_lus), options(30s, 30s));
  for (std::string ligne : {"POST / HTTP/1.1", "POST /page/inconnue HTTP/1.1", "GET /api/sante HTTP/1.1"}) {
    SCOPED_TRACE(ligne);
    test::ConnexionBrute c(s.port());
    ASSERT_TRUE(c.envoyer(tete(s, ligne, "Content-Length: 2097152\r\n")));
    std::string recu = c.lire_jusqua_fermeture();
    EXPECT_TRUE(recu.starts_with("HTTP/1.1 200")) << recu;
    EXPECT_NE(recu.find("connection: close"), std::string::npos) << recu;
  }
  EXPECT_EQ(corps_lus, 0);
}

TEST(DurcissementHttp, DelaisDeLectureEtDInactivite) {
  {
    SCOPED_TRACE("tête distillée : fermée par le délai de lecture");
    test::ServeurEssai s(routeur_essai(), options(300ms, 60s));
    test::ConnexionBrute c(s.port());
    ASSERT_TRUE(c.envoyer("GET / HTTP/1.1\r\nHost: " + s.hote() + "\r\nX-Lent: a"));
    EXPECT_TRUE(c.fermee_par_le_serveur());
  }
  {
    SCOPED_TRACE("corps incomplet : fermé par le délai de lecture");
    test::ServeurEssai s(routeur_essai(), options(300ms, 60s));
    test::ConnexionBrute c(s.port());
    ASSERT_TRUE(c.envoyer(tete(s, "POST /api/mangas HTTP/1.1", "Content-Length: 100\r\n") + "{"));
    EXPECT_TRUE(c.fermee_par_le_serveur());
  }
  {
    SCOPED_TRACE("connexion muette puis inactive après une réponse : fermées par le délai d'inactivité");
    test::ServeurEssai s(routeur_essai(), options(60s, 300ms));
    test::ConnexionBrute muette(s.port());
    test::ConnexionBrute gardee(s.port());
    ASSERT_TRUE(gardee.envoyer(tete(s, "GET /api/sante HTTP/1.1")));
    EXPECT_TRUE(muette.fermee_par_le_serveur());
    std::string recu = gardee.lire_jusqua_fermeture();
    EXPECT_TRUE(recu.starts_with("HTTP/1.1 200")) << recu;
    EXPECT_EQ(recu.find("connection: close"), std::string::npos) << "gardée ouverte, puis fermée faute de requête";
  }
}

// Past the cap, the connections that waited longest for a request make room, and the health
// probe still answers.
TEST(DurcissementHttp, PlafondDeConnexions) {
  test::ServeurEssai s(routeur_essai(), options(60s, 60s, 8));
  std::vector<test::ConnexionBrute> oisives;
  for (int i = 0; i < 20; ++i) {
    oisives.emplace_back(s.port());
    ASSERT_TRUE(oisives.back().ouverte());
    // A dripped head counts as waiting, like a silent connection.
    if (i % 2) {
      ASSERT_TRUE(oisives.back().envoyer("GET / HTTP/1.1\r\n"));
    }
  }
  auto rep = s.envoyer(s.requete("GET", "/api/sante"));
  EXPECT_EQ(rep.statut, 200) << rep.erreur;
  EXPECT_TRUE(oisives.front().fermee_par_le_serveur()) << "la plus ancienne est fermée";
  EXPECT_EQ(s.envoyer(s.requete("GET", "/api/sante")).statut, 200);
}

// A client that asks for replies and never reads them loses its connection after the write
// delay; one that reads gets a large reply whole.
TEST(DurcissementHttp, ReponseQuePersonneNeLitFermee) {
  OptionsServeur o = options(60s, 60s);
  o.delai_ecriture = 300ms;
  test::ServeurEssai s(routeur_essai(), o);
  test::ConnexionBrute sourde(s.port());
  std::string requetes;
  for (int i = 0; i < 24; ++i) requetes += "GET /gros HTTP/1.1\r\nHost: " + s.hote() + "\r\n\r\n";
  ASSERT_TRUE(sourde.envoyer(requetes));
  EXPECT_TRUE(sourde.fermee_sans_lire());

  test::ConnexionBrute lectrice(s.port());
  ASSERT_TRUE(lectrice.envoyer("GET /gros HTTP/1.1\r\nHost: " + s.hote() + "\r\nConnection: close\r\n\r\n"));
  const std::string recu = lectrice.lire_jusqua_fermeture();
  ASSERT_TRUE(recu.starts_with("HTTP/1.1 200")) << recu.substr(0, 100);
  EXPECT_EQ(recu.size() - recu.find("\r\n\r\n") - 4, std::size_t{1} << 20);
}

// Connections that never showed the token, busy ones included, are closed to make room before
// any connection that did: a stranger's pile of unread replies cannot keep the studio out.
TEST(DurcissementHttp, ConnexionsSansJetonBornees) {
  OptionsServeur o = options(60s, 60s, 8);
  o.connexions_anonymes_max = 4;
  test::ServeurEssai s(routeur_essai(), o);
  test::ConnexionBrute connue(s.port());
  ASSERT_TRUE(connue.envoyer(tete(s, "GET /api/sante HTTP/1.1")));
  ASSERT_TRUE(connue.lire_disponible().starts_with("HTTP/1.1 200"));

  std::string requetes;
  for (int i = 0; i < 24; ++i) requetes += "GET /gros HTTP/1.1\r\nHost: " + s.hote() + "\r\n\r\n";
  std::vector<test::ConnexionBrute> sourdes;
  for (int i = 0; i < 10; ++i) {
    sourdes.emplace_back(s.port());
    ASSERT_TRUE(sourdes.back().envoyer(requetes));
  }
  // More than the whole cap of busy strangers, and still room for the probe.
  auto rep = s.envoyer(s.requete("GET", "/api/sante"));
  EXPECT_EQ(rep.statut, 200) << rep.erreur;

  // At most four strangers stay (three beside the probe when it came): seven were closed.
  std::vector<bool> fermee(sourdes.size(), false);
  std::size_t fermees = 0;
  const auto limite = std::chrono::steady_clock::now() + 20s;
  while (fermees < 7 && std::chrono::steady_clock::now() < limite)
    for (std::size_t i = 0; i < sourdes.size(); ++i)
      if (!fermee[i] && sourdes[i].fermee_sans_lire(1ms)) {
        fermee[i] = true;
        ++fermees;
      }
  EXPECT_GE(fermees, 7u);

  // The connection that showed the token was never the one closed.
  ASSERT_TRUE(connue.envoyer(tete(s, "GET /api/sante HTTP/1.1", "Connection: close\r\n")));
  EXPECT_TRUE(connue.lire_jusqua_fermeture().starts_with("HTTP/1.1 200"));
}

TEST(DurcissementHttp, CibleOrigine) {
  struct Cas {
    std::string cible;
    std::optional<std::string> attendu;
  };
  const std::vector<Cas> cas{
      {"/api/sante?x=1", "/api/sante?x=1"},
      {"http://127.0.0.1:4710/api/sante?x=1", "/api/sante?x=1"},
      {"http://127.0.0.1:4710", "/"},
      {"https://localhost/a%20b", "/a%20b"},
      {"HTTP://127.0.0.1/", "/"},
      {"ftp://127.0.0.1/x", std::nullopt},
      {"127.0.0.1:4710", std::nullopt},
      {"*", std::nullopt},
      {"", std::nullopt},
      {"api/sante", std::nullopt},
  };
  for (const auto& c : cas) EXPECT_EQ(cible_origine(c.cible), c.attendu) << c.cible;
}
