// Replies poured in pieces while their handler writes them: chunked on the wire with the same
// bytes and headers as a whole reply, a failure after the first piece never read as a whole
// page, and a handler that never waits for a client that does not read.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>

#include "kit_test/connexion_brute.hpp"
#include "serveur/http/tests/test_commun.hpp"

namespace zarn {
namespace {

using http::Requete;

// One piece of the test replies: a reply of n pieces is those pieces, then "]".
std::string piece(int k) { return "[" + std::to_string(k) + "," + std::string(1000, 'x') + "],"; }

http::Routeur routeur_morceaux(std::promise<void>* fini = nullptr) {
  http::Routeur r;
  r.get("/api/verse/{n}", [](const Requete& q) -> ReponseHttp {
    const auto n = TRY(http::entier_chemin(q, "n"));
    const Deversoir d = http::deversoir_json(q);
    std::string reste;
    for (int k = 0; k < n; ++k) {
      if (d)
        d(piece(k));
      else
        reste += piece(k);
    }
    return reponse_json_texte(reste + "]");
  });
  r.get("/api/verse-echec", [](const Requete& q) -> ReponseHttp {
    if (const Deversoir d = http::deversoir_json(q)) d(piece(0));
    return reponse_erreur(Erreur::interne("panne au milieu"));
  });
  // 48 MiB, far more than the socket buffers hold, poured before anyone reads.
  r.get("/api/verse-tout", [fini](const Requete& q) -> ReponseHttp {
    const Deversoir d = http::deversoir_json(q);
    for (int k = 0; k < 768 && d; ++k) d(std::string(64 * 1024, 'a' + k % 26));
    if (fini) fini->set_value();
    return reponse_json_texte("");
  });
  return r;
}

std::string attendu(int n) {
  std::string s;
  for (int k = 0; k < n; ++k) s += piece(k);
  return s + "]";
}

struct CasMorceaux {
  std::string nom;
  std::string methode;
  std::string cible;
  int statut;    // 0: the exchange must fail
  int pieces;    // the body expected, when it succeeded
  bool morcele;  // chunked rather than a length
};

TEST(ReponseMorcelee, TableDesCas) {
  test::ServeurEssai s(routeur_morceaux());
  const std::vector<CasMorceaux> cas{
      {"pièces puis reste", "GET", "/api/verse/5", 200, 5, true},
      {"une pièce", "GET", "/api/verse/1", 200, 1, true},
      {"rien de versé : entière", "GET", "/api/verse/0", 200, 0, false},
      {"HEAD : entière, sans corps", "HEAD", "/api/verse/5", 200, -1, false},
      {"échec après la première pièce", "GET", "/api/verse-echec", 0, 0, false},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    test::ClientHttp client(s.port());
    const auto r = client.envoyer(s.requete(c.methode, c.cible));
    EXPECT_EQ(r.statut, c.statut) << r.erreur;
    if (c.statut == 0) {
      EXPECT_FALSE(client.connecte());
      continue;
    }
    EXPECT_EQ(r.corps, c.pieces < 0 ? "" : attendu(c.pieces));
    ASSERT_NE(r.entete("content-type"), nullptr);
    EXPECT_EQ(*r.entete("content-type"), "application/json");
    EXPECT_EQ(r.nombre("x-content-type-options"), 1u);
    EXPECT_EQ(r.nombre("content-security-policy"), 1u);
    EXPECT_EQ(r.entete("transfer-encoding") != nullptr, c.morcele);
    EXPECT_EQ(r.entete("content-length") != nullptr, !c.morcele);
    if (c.pieces < 0 && r.entete("content-length")) {
      EXPECT_EQ(*r.entete("content-length"), std::to_string(attendu(5).size()));
    }
    // The connection serves the next request.
    ASSERT_TRUE(client.connecte());
    EXPECT_EQ(client.envoyer(s.requete("GET", "/api/verse/2")).corps, attendu(2));
  }
  // Asked to close: closed after the last chunk.
  auto fin = s.requete("GET", "/api/verse/3");
  fin.entetes.emplace_back("Connection", "close");
  test::ClientHttp client(s.port());
  EXPECT_EQ(client.envoyer(fin).corps, attendu(3));
  EXPECT_FALSE(client.connecte());
}

TEST(ReponseMorcelee, LeGestionnaireNAttendPasLeClient) {
  std::promise<void> fini;
  auto verse = fini.get_future();
  test::ServeurEssai s(routeur_morceaux(&fini));
  test::ConnexionBrute brute(s.port());
  ASSERT_TRUE(brute.ouverte());
  ASSERT_TRUE(brute.envoyer("GET /api/verse-tout HTTP/1.1\r\nHost: " + s.hote() + "\r\n" + s.ligne_jeton() +
                            "\r\nConnection: close\r\n\r\n"));
  // Nothing read yet: the handler (which may hold the database) is done all the same.
  ASSERT_EQ(verse.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  const std::string tout = brute.lire_jusqua_fermeture(std::chrono::seconds(60));
  const auto debut = tout.find("\r\n\r\n");
  ASSERT_NE(debut, std::string::npos);
  EXPECT_NE(tout.substr(0, debut).find("transfer-encoding: chunked"), std::string::npos);
  std::size_t octets = 0, pos = debut + 4;
  while (true) {
    const auto ligne = tout.find("\r\n", pos);
    ASSERT_NE(ligne, std::string::npos);
    const std::size_t n = std::stoul(tout.substr(pos, ligne - pos), nullptr, 16);
    if (n == 0) break;
    octets += n;
    pos = ligne + 2 + n + 2;
    ASSERT_LE(pos, tout.size());
  }
  EXPECT_EQ(octets, 768u * 64 * 1024);
}

}  // namespace
}  // namespace zarn
