/*
 * Checks the scripted HTTP server over real loopback connections: which answer it picks, what it
 * records of each request, and how it behaves when an answer is late, withheld or still pending at
 * shutdown. A test scripts a FauxServeur with fixed answers, sequences or functions, sends
 * requests through the small blocking Client, then compares the Reponse and the server's record.
 * Where timing matters, the request runs in a std::async task and the test waits for the server to
 * have received it before acting, so the order of events does not depend on luck.
 */
#include "kit_test/faux_serveur.hpp"

#include <gtest/gtest.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <future>
#include <string>
#include <vector>

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using zarn::test::FauxServeur;
using zarn::test::ReponseScriptee;
using zarn::test::RequeteRecue;

// `erreur` marks a connection that failed or was cut, with `statut` left at 0; a 404 or 503 is a
// complete answer and leaves it false.
struct Reponse {
  unsigned statut = 0;
  std::string corps;
  std::string type;
  bool erreur = false;
};

// A bare client on one connection, so that the server is tested on its own.
class Client {
 public:
  // Connects at once and throws if nothing listens on the port.
  explicit Client(std::uint16_t port) : socket_(io_) {
    socket_.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
  }
  Reponse envoyer(http::verb methode, const std::string& cible, const std::string& corps = {},
                  std::vector<std::pair<std::string, std::string>> entetes = {}) {
    // 11 stands for HTTP/1.1, whose connections stay open by default, so one Client can send
    // several requests in turn.
    http::request<http::string_body> req(methode, cible, 11);
    req.set(http::field::host, "127.0.0.1");
    for (const auto& [n, v] : entetes) req.insert(n, v);
    req.body() = corps;
    // Works out the length headers from the body, so it must come after the body is set.
    req.prepare_payload();
    beast::error_code ec;
    http::write(socket_, req, ec);
    http::response<http::string_body> rep;
    // After a failed write the read is skipped, and `ec` keeps the first error.
    if (!ec) http::read(socket_, tampon_, rep, ec);
    if (ec) return {0, {}, {}, true};
    return {rep.result_int(), rep.body(), std::string(rep[http::field::content_type]), false};
  }

 private:
  // Declared before the socket, which is built on it and must be destroyed first.
  asio::io_context io_;
  tcp::socket socket_;
  // Kept between calls because a read may take in more bytes than one response needs; the rest
  // belongs to the next.
  beast::flat_buffer tampon_;
};

TEST(FauxServeur, AdresseEnBoucleLocale) {
  FauxServeur serveur;
  EXPECT_NE(serveur.port(), 0);
  EXPECT_EQ(serveur.adresse(), "http://127.0.0.1:" + std::to_string(serveur.port()));
}

TEST(FauxServeur, ReponsesScripteesEtRequetesEnregistrees) {
  FauxServeur serveur;
  serveur.repondre("POST", "/v1/chat", ReponseScriptee::json(R"({"ok":true})", 201));
  serveur.repondre_suite("GET", "/etat", {ReponseScriptee::texte("un"), ReponseScriptee::texte("deux", 503)});
  // The header is looked up as X-Jeton but sent as x-jeton: case must not matter. The lookup gives
  // a null pointer when the header is absent, hence the dash.
  serveur.repondre_avec("PUT", "/echo", [](const RequeteRecue& r) {
    return ReponseScriptee::texte(r.methode + " " + r.requete + " " + r.corps + " " +
                                  (r.entete("X-Jeton") ? *r.entete("X-Jeton") : "-"));
  });

  struct Cas {
    http::verb methode;
    std::string cible;
    std::string corps;
    unsigned statut;
    std::string attendu;
  };
  // The order of the rows counts, since each /etat row uses up one step of the sequence. The one
  // with ?x=1 takes the second answer, so the query plays no part in choosing the script.
  const std::vector<Cas> cas{
      {http::verb::post, "/v1/chat", R"({"q":"é"})", 201, R"({"ok":true})"},
      {http::verb::get, "/etat", "", 200, "un"},
      {http::verb::get, "/etat?x=1", "", 503, "deux"},
      // A used-up sequence keeps its last answer.
      {http::verb::get, "/etat", "", 503, "deux"},
      {http::verb::put, "/echo?a=b", "corps", 200, "PUT a=b corps secret"},
      // Same path, other method: no script.
      {http::verb::get, "/v1/chat", "", 404, ""},
  };
  Client client(serveur.port());
  for (const auto& c : cas) {
    SCOPED_TRACE(c.cible);
    auto r = client.envoyer(c.methode, c.cible, c.corps, {{"x-jeton", "secret"}});
    ASSERT_FALSE(r.erreur);
    EXPECT_EQ(r.statut, c.statut);
    EXPECT_EQ(r.corps, c.attendu);
  }

  const auto recues = serveur.requetes();
  // The unscripted request that got a 404 is recorded too. The check stops the test here because
  // the lines below index into the list.
  ASSERT_EQ(recues.size(), cas.size());
  EXPECT_EQ(recues[0].methode, "POST");
  EXPECT_EQ(recues[0].cible, "/v1/chat");
  EXPECT_EQ(recues[0].corps, R"({"q":"é"})");
  ASSERT_NE(recues[0].entete("X-JETON"), nullptr);
  EXPECT_EQ(*recues[0].entete("x-jeton"), "secret");
  EXPECT_EQ(recues[2].cible, "/etat?x=1");
  EXPECT_EQ(recues[2].chemin, "/etat");
  EXPECT_EQ(recues[2].requete, "x=1");

  serveur.effacer_requetes();
  EXPECT_EQ(serveur.nombre_requetes(), 0u);
}

TEST(FauxServeur, ReponseParDefaut) {
  FauxServeur serveur;
  Client client(serveur.port());
  // Without a default function, an unscripted path gets a 404. The same open connection then sees
  // the function set below.
  EXPECT_EQ(client.envoyer(http::verb::delete_, "/rien").statut, 404u);
  serveur.par_defaut([](const RequeteRecue& r) { return ReponseScriptee::texte("vu " + r.chemin, 418); });
  auto r = client.envoyer(http::verb::patch, "/autre?x");
  EXPECT_EQ(r.statut, 418u);
  EXPECT_EQ(r.corps, "vu /autre");
  EXPECT_EQ(r.type, "text/plain; charset=utf-8");
  ASSERT_EQ(serveur.nombre_requetes(), 2u);
  EXPECT_EQ(serveur.requetes()[0].methode, "DELETE");
}

TEST(FauxServeur, ReponseLenteNeBloquePasLesAutresConnexions) {
  FauxServeur serveur;
  std::promise<void> liberer;
  // A shared future can be copied, so the lambda that captures it can be copied too.
  auto libere = liberer.get_future().share();
  serveur.repondre_avec("GET", "/lent", [libere](const RequeteRecue&) {
    libere.wait();
    return ReponseScriptee::texte("enfin");
  });
  serveur.repondre("GET", "/vite", ReponseScriptee::texte("tout de suite"));

  auto lent = std::async(std::launch::async, [&] { return Client(serveur.port()).envoyer(http::verb::get, "/lent"); });
  // Without this wait, /vite could be answered before /lent had even arrived, and the test would
  // prove nothing.
  ASSERT_TRUE(serveur.attendre_requetes(1));
  // The slow answer is still pending while another connection gets its answer.
  EXPECT_EQ(Client(serveur.port()).envoyer(http::verb::get, "/vite").corps, "tout de suite");
  // Must come before `lent.get()`, which would otherwise wait forever on the blocked handler.
  liberer.set_value();
  EXPECT_EQ(lent.get().corps, "enfin");
}

TEST(FauxServeur, DelaiEtFermetureSansReponse) {
  FauxServeur serveur;
  ReponseScriptee lente = ReponseScriptee::texte("patience");
  lente.delai = std::chrono::milliseconds(50);
  serveur.repondre("GET", "/lente", lente);
  ReponseScriptee muette;
  muette.fermer_sans_repondre = true;
  serveur.repondre("GET", "/muette", muette);

  EXPECT_EQ(Client(serveur.port()).envoyer(http::verb::get, "/lente").corps, "patience");
  EXPECT_TRUE(Client(serveur.port()).envoyer(http::verb::get, "/muette").erreur);
  // The request that was never answered still counts as received.
  EXPECT_EQ(serveur.nombre_requetes(), 2u);
}

TEST(FauxServeur, ArretPendantUneReponseTresLente) {
  auto serveur = std::make_unique<FauxServeur>();
  ReponseScriptee interminable;
  interminable.delai = std::chrono::hours(1);
  serveur->repondre("GET", "/jamais", interminable);
  // The task copies the port instead of referring to `serveur`, which is destroyed while the task
  // is still running.
  auto attente = std::async(std::launch::async,
                            [port = serveur->port()] { return Client(port).envoyer(http::verb::get, "/jamais"); });
  ASSERT_TRUE(serveur->attendre_requetes(1));
  serveur.reset();  // must not wait for the hour
  // The client sees its connection cut, not a late or empty answer.
  EXPECT_TRUE(attente.get().erreur);
}

}  // namespace
