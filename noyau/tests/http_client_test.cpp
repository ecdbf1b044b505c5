/*
 * Sends requests through ClientHttp to scripted FauxServeur instances and checks both ends: what
 * the caller gets back, a reply or an error with its genre, and what the server received. A
 * handler is installed first, then the client sends, then the server's record tells what arrived,
 * or that nothing did. Options go in through the client's constructor, so a test that varies them
 * builds one client per variant. The proxy test also changes the process environment, through a
 * guard that puts it back.
 */
#include "noyau/http_client.hpp"

#include <cstdlib>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <zlib.h>

#include "kit_test/connexion_brute.hpp"
#include "kit_test/faux_serveur.hpp"
#include "types/entetes.hpp"

namespace zarn {
namespace {

using test::json_statut;

using http_client::ClientHttp;
using http_client::EchecHttp;
using http_client::OptionsClient;
using http_client::Requete;
using test::FauxServeur;
using test::ReponseScriptee;
using test::RequeteRecue;

// Restores one environment variable at the end of a test.
class VariableTemporaire {
 public:
  VariableTemporaire(const char* nom, const char* valeur) : nom_(nom) {
    // The comma keeps both assignments under the if. The value is copied at once because the
    // pointer from getenv may not survive the setenv below.
    if (const char* v = std::getenv(nom)) ancienne_ = v, avait_ = true;
    // A null valeur removes the variable, which differs from setting it to an empty string.
    if (valeur)
      ::setenv(nom, valeur, 1);
    else
      ::unsetenv(nom);
  }
  // Guards in one scope unwind in reverse order, so two on the same name would still end at the
  // first value.
  ~VariableTemporaire() {
    if (avait_)
      ::setenv(nom_, ancienne_.c_str(), 1);
    else
      ::unsetenv(nom_);
  }

 private:
  // Only the pointer is kept and the destructor reads it again, so the name must outlive the
  // object, as a string literal does.
  const char* nom_;
  std::string ancienne_;
  // Tells an absent variable from an empty one: ancienne_ is empty in both cases.
  bool avait_ = false;
};

ReponseScriptee bonjour(const RequeteRecue&) { return json_statut(200, R"({"ok":true})"); }

TEST(ClientHttp, EnvoieMethodeEntetesCorpsEtLitLaReponse) {
  FauxServeur faux;
  faux.par_defaut([](const RequeteRecue&) { return ReponseScriptee{201, {{"X-Retour", "oui"}}, "fait"}; });
  ClientHttp client;
  auto r = client.envoyer({"POST",
                           faux.adresse() + "/chemin?a=1",
                           {{"Content-Type", "application/json"}, {"X-Title", "Zarn"}},
                           R"({"a":1})"});
  ASSERT_TRUE(r) << r.error().texte;
  EXPECT_EQ(r->statut, 201);
  EXPECT_EQ(r->corps, "fait");
  // The reply carried X-Retour; finding it under two spellings shows that the lookup ignores case.
  ASSERT_NE(r->entete("x-retour"), nullptr);
  EXPECT_EQ(*r->entete("X-Retour"), "oui");
  auto recues = faux.requetes();
  ASSERT_EQ(recues.size(), 1u);
  EXPECT_EQ(recues[0].methode, "POST");
  EXPECT_EQ(recues[0].cible, "/chemin?a=1");
  EXPECT_EQ(recues[0].corps, R"({"a":1})");
  EXPECT_EQ(*recues[0].entete("x-title"), "Zarn");
  EXPECT_EQ(*recues[0].entete("content-type"), "application/json");
  // An Expect: 100-continue header would make the exchange hinge on an interim reply before the
  // body, so none may be sent.
  EXPECT_EQ(recues[0].entete("expect"), nullptr);
}

TEST(ClientHttp, UneRequeteSansCorpsNAnnonceAucunType) {
  struct Cas {
    std::string methode;
    std::string corps;
    http_client::Entetes entetes;
    const char* type;  // the content-type the service must see; nullptr: none
  };
  // The fifth row supplies its own Content-Length and must still produce a single one on the wire.
  // The sixth shows that a type given by the caller is kept even with an empty body.
  const Cas cas[] = {
      {"POST", "", {}, nullptr},
      {"PUT", "", {}, nullptr},
      {"DELETE", "", {}, nullptr},
      {"PATCH", "", {}, nullptr},
      {"PUT", "", {{"Content-Length", "0"}}, nullptr},
      {"POST", "", {{"content-type", "application/json"}}, "application/json"},
      {"POST", "a=1", {{"Content-Type", "application/x-www-form-urlencoded"}}, "application/x-www-form-urlencoded"},
  };
  FauxServeur faux;
  faux.par_defaut([](const RequeteRecue&) { return ReponseScriptee{204, {}, ""}; });
  ClientHttp client;
  for (const auto& c : cas) {
    // Without this, the count of one below would fail from the second row on.
    faux.effacer_requetes();
    auto r = client.envoyer({c.methode, faux.adresse() + "/commande", c.entetes, c.corps});
    ASSERT_TRUE(r) << c.methode << " " << r.error().texte;
    auto recues = faux.requetes();
    ASSERT_EQ(recues.size(), 1u);
    const auto& q = recues[0];
    EXPECT_EQ(q.methode, c.methode);
    EXPECT_EQ(q.corps, c.corps);
    if (c.type) {
      ASSERT_NE(q.entete("content-type"), nullptr) << c.methode;
      EXPECT_EQ(*q.entete("content-type"), c.type);
    } else {
      // The streamed text is evaluated only when the check fails, that is when the pointer is not
      // null, so the dereference is valid.
      EXPECT_EQ(q.entete("content-type"), nullptr) << c.methode << " " << *q.entete("content-type");
    }
    // An empty body still announces its length, "0"; the body a=1 gives "3".
    ASSERT_NE(q.entete("content-length"), nullptr) << c.methode;
    EXPECT_EQ(*q.entete("content-length"), std::to_string(c.corps.size())) << c.methode;
    EXPECT_EQ(compter_entetes(q.entetes, "content-length"), 1u) << c.methode;
  }
}

TEST(ClientHttp, RefuseLesCaracteresDeControleDansLesEntetesSansRienEnvoyer) {
  struct Cas {
    std::string nom, valeur;
    bool accepte;
  };
  // The row with a NUL passes its length, 6, because building the string from the bare literal
  // would stop after "sk". Tab and bytes above 0x7f are the accepted side of the limit.
  const Cas cas[] = {
      {"authorization", "Bearer sk-abc\r\nX-Injecte: 1", false},
      {"authorization", "Bearer sk-abc\n", false},
      {"x-api-key", std::string("sk\0abc", 6), false},
      {"x-api-key", "sk\x7f", false},
      {"x-api-key", "sk\x1b[0m", false},
      {"X-Bad\r\nName", "v", false},
      {"x-api-key", "avec\ttabulation", true},
      {"x-api-key", "clé-ünicode", true},
  };
  FauxServeur faux;
  faux.par_defaut(bonjour);
  ClientHttp client;
  std::size_t attendues = 0;
  for (const auto& c : cas) {
    auto r = client.envoyer({"GET", faux.adresse() + "/", {{c.nom, c.valeur}}, ""});
    EXPECT_EQ(static_cast<bool>(r), c.accepte) << c.nom;
    if (c.accepte) {
      ++attendues;
    } else {
      // The search below also runs for the row with the bad name, so the refusal's own wording
      // must not contain the letters "sk".
      EXPECT_EQ(r.error().genre, EchecHttp::Genre::Requete);
      // The refusal never repeats the secret.
      EXPECT_EQ(r.error().texte.find("sk"), std::string::npos);
    }
  }
  // Two of the eight rows are accepted, so exactly two requests may have reached the server.
  EXPECT_EQ(faux.nombre_requetes(), attendues);
}

// Raised while the server takes its time, the caller's abandon or the client's own stop (the
// program's closing) ends the transfer long before the reply or the delay; raised before the call,
// nothing is sent.
TEST(ClientHttp, UnAbandonArreteLAppelEnCours) {
  struct Cas {
    const char* nom;
    // Chooses the route of the same flag: true passes it as the client's arret, false as the
    // request's abandon.
    bool du_client;
    bool avant;
  };
  for (const Cas& c : {Cas{"abandon de l'appel", false, false}, Cas{"arrêt du client", true, false},
                       Cas{"arrêt du client levé avant l'appel", true, true}}) {
    FauxServeur faux;
    ReponseScriptee lente = ReponseScriptee::texte("trop tard");
    // The reply would come after 20 s and the client's limit is 60 s, so neither can be what
    // produces Abandonnee.
    lente.delai = std::chrono::seconds(20);
    faux.repondre("POST", "/lent", lente);
    auto abandon = std::make_shared<Abandon>();
    if (c.avant) abandon->demander();
    // Waits until the server has the request, so the flag rises during the transfer. When it was
    // raised beforehand, the thread has nothing to do.
    std::thread leveur([&] {
      if (!c.avant && faux.attendre_requetes(1)) abandon->demander();
    });
    Requete q;
    q.methode = "POST";
    q.adresse = faux.adresse() + "/lent";
    // A raw pointer: the shared_ptr above must stay alive until envoyer returns.
    if (!c.du_client) q.abandon = abandon.get();
    OptionsClient o;
    o.delai = std::chrono::seconds(60);
    if (c.du_client) o.arret = abandon;
    const auto r = ClientHttp(o).envoyer(q);
    // Joined before the first ASSERT, which returns from the test on failure; destroying a thread
    // that is still joinable would terminate the program.
    leveur.join();
    ASSERT_FALSE(r) << c.nom;
    EXPECT_EQ(r.error().genre, EchecHttp::Genre::Abandonnee) << c.nom;
    EXPECT_EQ(faux.nombre_requetes(), c.avant ? 0u : 1u) << c.nom;
  }
}

// The cap is inclusive: 4096 bytes are refused at 4095 and accepted at 4096.
TEST(ClientHttp, PlafonneLaTailleDeLaReponse) {
  const std::string gros(4096, 'x');
  FauxServeur faux;
  faux.par_defaut([&](const RequeteRecue&) { return ReponseScriptee{200, {}, gros}; });
  OptionsClient o;
  o.taille_max = 4095;
  auto refuse = ClientHttp(o).envoyer({"GET", faux.adresse() + "/", {}, ""});
  ASSERT_FALSE(refuse);
  EXPECT_EQ(refuse.error().genre, EchecHttp::Genre::TropLong);
  o.taille_max = 4096;
  auto accepte = ClientHttp(o).envoyer({"GET", faux.adresse() + "/", {}, ""});
  ASSERT_TRUE(accepte);
  EXPECT_EQ(accepte->corps.size(), 4096u);
}

TEST(ClientHttp, LeCorpsDUnRefusNEstPasLuQuandOnNeLeVeutPas) {
  // 1,048,576 bytes against a cap of 1024: if the refusal's body counted, the 503 would come back
  // as TropLong instead of a reply with an empty body.
  const std::string gros(1 << 20, 'x');
  FauxServeur faux;
  faux.par_defaut([&](const RequeteRecue& r) { return json_statut(r.chemin == "/refus" ? 503 : 200, gros); });
  OptionsClient o;
  o.taille_max = 1024;
  o.corps_des_refus = false;
  auto refus = ClientHttp(o).envoyer({"GET", faux.adresse() + "/refus", {}, ""});
  ASSERT_TRUE(refus) << refus.error().texte;
  EXPECT_EQ(refus->statut, 503);
  EXPECT_TRUE(refus->corps.empty());
  // A success still counts against the cap.
  auto succes = ClientHttp(o).envoyer({"GET", faux.adresse() + "/", {}, ""});
  ASSERT_FALSE(succes);
  EXPECT_EQ(succes.error().genre, EchecHttp::Genre::TropLong);
}

TEST(ClientHttp, LeBouclageNePassePasParLeMandataire) {
  FauxServeur mandataire;
  mandataire.par_defaut([](const RequeteRecue&) { return json_statut(200, R"("mandataire")"); });
  FauxServeur cible;
  cible.par_defaut([](const RequeteRecue&) { return json_statut(200, R"("cible")"); });
  const std::string adresse_mandataire = mandataire.adresse();
  VariableTemporaire a("http_proxy", adresse_mandataire.c_str());
  VariableTemporaire b("HTTPS_PROXY", adresse_mandataire.c_str());
  VariableTemporaire c("ALL_PROXY", adresse_mandataire.c_str());
  // This value covers neither loopback host, so the bypass has to come from the client. It must
  // also survive at the head of the list checked at the end.
  VariableTemporaire d("no_proxy", "exemple.invalid");
  VariableTemporaire e("NO_PROXY", nullptr);
  ClientHttp client;
  for (const std::string hote : {"127.0.0.1", "localhost"}) {
    auto r = client.envoyer({"GET", "http://" + hote + ":" + std::to_string(cible.port()) + "/", {}, ""});
    ASSERT_TRUE(r) << hote << " " << r.error().texte;
    EXPECT_EQ(r->corps, R"("cible")") << hote;
  }
  EXPECT_EQ(mandataire.nombre_requetes(), 0u);
  EXPECT_EQ(http_client::liste_sans_proxy(), "exemple.invalid,127.0.0.0/8,localhost,::1");
}

TEST(ClientHttp, SuitLesRedirectionsSeulementQuandOnLeDemande) {
  FauxServeur faux;
  faux.par_defaut([](const RequeteRecue& r) {
    if (r.chemin == "/ancien") return ReponseScriptee{302, {{"Location", "/nouveau"}}, ""};
    return json_statut(200, R"("arrivé")");
  });
  auto suivie = ClientHttp().envoyer({"GET", faux.adresse() + "/ancien", {}, ""});
  ASSERT_TRUE(suivie);
  EXPECT_EQ(suivie->statut, 200);
  EXPECT_EQ(suivie->corps, R"("arrivé")");
  // With following turned off, the 302 itself is a successful result, not an error.
  OptionsClient o;
  o.suivre_redirections = false;
  auto gardee = ClientHttp(o).envoyer({"GET", faux.adresse() + "/ancien", {}, ""});
  ASSERT_TRUE(gardee);
  EXPECT_EQ(gardee->statut, 302);
}

std::string gzip(const std::string& texte) {
  z_stream z{};
  // 31 is the largest window, 15 bits, plus 16, which asks zlib for a gzip header and trailer
  // instead of its own.
  deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
  std::string sortie(texte.size() + 128, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(texte.data()));
  z.avail_in = static_cast<uInt>(texte.size());
  z.next_out = reinterpret_cast<Bytef*>(sortie.data());
  z.avail_out = static_cast<uInt>(sortie.size());
  // A single Z_FINISH call needs room for the whole output. The test's 1000 repeated letters
  // shrink far below the 1128 bytes provided.
  deflate(&z, Z_FINISH);
  sortie.resize(z.total_out);
  deflateEnd(&z);
  return sortie;
}

TEST(ClientHttp, DecompresseGzip) {
  const std::string texte(1000, 'a');
  FauxServeur faux;
  faux.par_defaut([&](const RequeteRecue& r) {
    // EXPECT and not ASSERT: the latter needs a function returning void, and this handler returns
    // a reply.
    EXPECT_NE(r.entete("accept-encoding"), nullptr);
    return ReponseScriptee{200, {{"Content-Encoding", "gzip"}}, gzip(texte)};
  });
  auto r = ClientHttp().envoyer({"GET", faux.adresse() + "/", {}, ""});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->corps, texte);
}

TEST(ClientHttp, EchecsDeTransport) {
  // A port held bound where nothing listens.
  const test::PortFerme ferme;
  ASSERT_NE(ferme.port(), 0);
  auto refuse = ClientHttp().envoyer({"GET", "http://127.0.0.1:" + std::to_string(ferme.port()) + "/", {}, ""});
  ASSERT_FALSE(refuse);
  EXPECT_EQ(refuse.error().genre, EchecHttp::Genre::Transport);
  EXPECT_FALSE(refuse.error().texte.empty());

  FauxServeur lent;
  lent.par_defaut([](const RequeteRecue&) {
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    return json_statut(200, "{}");
  });
  // The limit of 100 ms runs out well before the 800 ms reply, and an expired delay has the same
  // genre as a refused connection.
  OptionsClient o;
  o.delai = std::chrono::milliseconds(100);
  auto expire = ClientHttp(o).envoyer({"GET", lent.adresse() + "/", {}, ""});
  ASSERT_FALSE(expire);
  EXPECT_EQ(expire.error().genre, EchecHttp::Genre::Transport);

  // An unsupported scheme is classed as a bad request, not as a transport failure.
  auto schema = ClientHttp().envoyer({"GET", "file:///etc/passwd", {}, ""});
  ASSERT_FALSE(schema);
  EXPECT_EQ(schema.error().genre, EchecHttp::Genre::Requete);
}

}  // namespace
}  // namespace zarn
