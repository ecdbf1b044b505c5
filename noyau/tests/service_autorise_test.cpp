/*
 * Sends calls through the service layer to scripted local servers and checks both what reaches
 * them and what the caller gets back. Jetons supplies the bearer tokens and counts the renewals,
 * while requete builds a call whose body is either whole or read from a source, so that both ways
 * of sending are held to the same result. Failures are told apart by their CauseSynchro, and some
 * also by the start of their text. The time limits are measured through a relay whose rate is set
 * for each case.
 */
#include "noyau/service_autorise.hpp"

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kit_test/faux_serveur.hpp"
#include "kit_test/relais_lent.hpp"

namespace zarn {
namespace {

using service::RequeteService;
using service::SourceJeton;
using test::FauxServeur;
using test::json_statut;
using test::ReponseScriptee;
using test::RequeteRecue;

// Tokens handed out in turn; `refus`: the source fails instead.
struct Jetons {
  std::vector<std::string> donnes;
  int renouvellements = 0;
  bool refus = false;
  // Both functions capture this, so the Jetons must stay in place and outlive the call that uses
  // them. The first one gives "jeton-0" even after a renewal, so a "jeton-1" seen by the server
  // can only be the value returned by the second.
  SourceJeton source() {
    return {[this]() -> Resultat<std::string> { return std::string("jeton-0"); },
            [this]() -> Resultat<std::string> {
              // Counted before the refusal, so a renewal that fails shows in the count too.
              ++renouvellements;
              if (refus) return Echec(Erreur::synchro("renouvellement refusé", CauseSynchro::SessionRefusee));
              return "jeton-" + std::to_string(renouvellements);
            }};
  }
};

// A body handed out piece by piece from wherever it is asked, as a large one is.
http_client::SourceCorps source_de(const std::string& corps) {
  // The text is captured by reference and must live until the call has returned. No position is
  // kept between reads: each one names its offset, so the body can be read again from 0 when a
  // request is repeated. The copy checks no bounds and relies on being asked for bytes within the
  // announced size.
  return {corps.size(), [&corps](std::uint64_t decalage, char* tampon, std::size_t n) {
            std::memcpy(tampon, corps.data() + decalage, n);
          }};
}

// The request as given, its body whole or handed out as it is sent.
RequeteService requete(std::string methode, std::string adresse, const std::string& corps, std::string type,
                       bool par_source) {
  RequeteService r{std::move(methode), std::move(adresse), corps, std::move(type)};
  // An empty body gets no source, so with par_source the two forms of that call are identical.
  if (par_source && !corps.empty()) {
    // The source reads the caller's string, not this copy, so clearing the copy leaves the source
    // as the only place the body can come from.
    r.corps.clear();
    r.source = source_de(corps);
  }
  return r;
}

TEST(ServiceAutorise, LaMethodeEtLeCorpsPartentTelsQuels) {
  struct Cas {
    std::string methode;
    std::string corps;
  };
  std::string grand;
  // The letters repeat every 26 bytes, so a piece sent from a wrong offset shows up unless the
  // shift is a multiple of 26.
  for (int i = 0; i < 300'000; ++i) grand += static_cast<char>('a' + i % 26);
  const Cas cas[] = {{"GET", ""},      {"POST", R"({"a":1})"}, {"POST", ""},    {"PUT", R"({"b":2})"}, {"PUT", ""},
                     {"PATCH", "x=1"}, {"DELETE", ""},         {"POST", grand}, {"PATCH", grand}};
  FauxServeur faux;
  faux.par_defaut([](const RequeteRecue&) { return json_statut(200, "{}"); });
  const auto agent = service::agent_service({});
  for (const auto& c : cas)
    for (const bool par_source : {false, true}) {
      SCOPED_TRACE(c.methode + " " + std::to_string(c.corps.size()) + (par_source ? " par morceaux" : ""));
      // The server is shared by all the cases; forgetting the earlier requests makes the count of
      // 1 below belong to this call.
      faux.effacer_requetes();
      Jetons j;
      auto r = service::envoyer_autorise(
          agent, requete(c.methode, faux.adresse() + "/chemin?q=1", c.corps, "application/json", par_source),
          j.source());
      ASSERT_TRUE(r) << c.methode << " " << r.error().texte;
      const auto recues = faux.requetes();
      ASSERT_EQ(recues.size(), 1u);
      EXPECT_EQ(recues[0].methode, c.methode);
      EXPECT_EQ(recues[0].cible, "/chemin?q=1");
      // Compared inside EXPECT_TRUE, so a failure does not print two bodies of 300,000 bytes.
      EXPECT_TRUE(recues[0].corps == c.corps);
      EXPECT_EQ(*recues[0].entete("authorization"), "Bearer jeton-0");
      // The type is given for every call, but it must be sent only with a body; entete gives a
      // null pointer for an absent header.
      if (c.corps.empty())
        EXPECT_EQ(recues[0].entete("content-type"), nullptr) << c.methode;
      else
        EXPECT_EQ(*recues[0].entete("content-type"), "application/json") << c.methode;
    }
}

TEST(ServiceAutorise, UnRefusDuJetonRenouvelleUneFois) {
  struct Cas {
    std::string nom;
    std::vector<ReponseScriptee> suite;
    bool refus;   // the source cannot renew
    long statut;  // 0: the call fails
    std::vector<std::string> jetons_envoyes;
  };
  // Only a 401 leads to a renewal, and only once. After two 401 the second is returned as a normal
  // reply, with jeton-0 and jeton-1 sent; when the source cannot renew, the call fails instead of
  // returning the 401. A 403 comes back at once with no new token.
  const Cas cas[] = {
      {"accepté", {json_statut(200, "{}")}, false, 200, {"jeton-0"}},
      {"401 puis accepté", {json_statut(401, "{}"), json_statut(200, "{}")}, false, 200, {"jeton-0", "jeton-1"}},
      {"401 deux fois", {json_statut(401, "{}"), json_statut(401, "{}")}, false, 401, {"jeton-0", "jeton-1"}},
      {"401 sans renouvellement", {json_statut(401, "{}")}, true, 0, {"jeton-0"}},
      {"403 rendu tel quel", {json_statut(403, "{}")}, false, 403, {"jeton-0"}},
  };
  for (const auto& c : cas)
    for (const bool par_source : {false, true}) {
      FauxServeur faux;
      faux.repondre_suite("POST", "/x", c.suite);
      Jetons j;
      j.refus = c.refus;
      auto r = service::envoyer_autorise(service::agent_service({}),
                                         requete("POST", faux.adresse() + "/x", "corps", "text/plain", par_source),
                                         j.source());
      if (c.statut == 0) {
        ASSERT_FALSE(r) << c.nom;
        EXPECT_EQ(r.error().cause, CauseSynchro::SessionRefusee) << c.nom;
      } else {
        ASSERT_TRUE(r) << c.nom;
        EXPECT_EQ(r->statut, c.statut) << c.nom;
      }
      std::vector<std::string> envoyes;
      for (const auto& q : faux.requetes()) {
        // Skips the 7 characters of "Bearer ", so "Bearer jeton-1" gives "jeton-1".
        envoyes.push_back(q.entete("authorization")->substr(7));
        EXPECT_EQ(q.corps, "corps") << c.nom;  // the repeat carries the same body
      }
      EXPECT_EQ(envoyes, c.jetons_envoyes) << c.nom;
      // The tokens sent do not show a renewal that failed, as nothing is sent after it; the count
      // covers that case as well.
      EXPECT_LE(j.renouvellements, 1) << c.nom;
    }
}

// The token never follows a redirect to the host it names.
TEST(ServiceAutorise, AucuneRedirection) {
  FauxServeur ailleurs;
  FauxServeur faux;
  faux.par_defaut([&](const RequeteRecue&) {
    return ReponseScriptee{302, {{"Location", ailleurs.adresse() + "/vol"}}, ""};
  });
  Jetons j;
  auto r = service::envoyer_autorise(service::agent_service({}), {"GET", faux.adresse() + "/", "", ""}, j.source());
  ASSERT_TRUE(r);
  // The redirect is returned as an ordinary reply, and the other server has seen no request.
  EXPECT_EQ(r->statut, 302);
  EXPECT_EQ(ailleurs.nombre_requetes(), 0u);
}

TEST(ServiceAutorise, EchecsSansReponse) {
  FauxServeur faux;
  faux.repondre("GET", "/gros", json_statut(200, std::string(4096, 'x')));
  faux.repondre("GET", "/coupe", ReponseScriptee::fermeture());
  faux.repondre("GET", "/lent", ReponseScriptee{200, {}, "{}", std::chrono::seconds(30)});
  // The 4096 bytes of /gros exceed the limit of 1024, which counts as a fault of the service and
  // not as being offline.
  const auto agent = service::agent_service({.delai = std::chrono::seconds(20), .taille_max = 1024});
  Abandon leve;
  // Raised before the call, so /lent ends through the abandon and not through the 20 s limit,
  // which its 30 s reply would otherwise reach.
  leve.demander();
  struct Cas {
    std::string chemin;
    const Abandon* abandon;
    CauseSynchro cause;
  };
  for (const auto& c : {Cas{"/gros", nullptr, CauseSynchro::Service}, Cas{"/coupe", nullptr, CauseSynchro::HorsLigne},
                        Cas{"/lent", &leve, CauseSynchro::HorsLigne}}) {
    Jetons j;
    auto r = service::envoyer_autorise(agent, {"GET", faux.adresse() + c.chemin, "", "", c.abandon}, j.source());
    ASSERT_FALSE(r) << c.chemin;
    EXPECT_EQ(r.error().genre, Erreur::Genre::Synchro) << c.chemin;
    EXPECT_EQ(r.error().cause, c.cause) << c.chemin << " " << r.error().texte;
    EXPECT_TRUE(r.error().texte.starts_with("hors ligne : ")) << r.error().texte;
  }
}

// Work that only prepares a call learns that it could not leave: once the caller's abandon or the
// agent's closing is raised, the failure the call itself meets, with nothing sent.
TEST(ServiceAutorise, ArretAvantLAppel) {
  FauxServeur faux;
  faux.repondre("POST", "/paquets", json_statut(200, "{}"));
  struct Cas {
    const char* nom;
    bool appel;
    bool agent;
  };
  for (const auto& c : {Cas{"rien de levé", false, false}, Cas{"abandon de l'appel", true, false},
                        Cas{"fermeture de l'agent", false, true}}) {
    auto abandon = std::make_shared<Abandon>();
    auto options = service::agent_service({}).options();
    // The agent's own stop signal is kept apart from the abandon of the call, so that each can be
    // raised alone. The other options stay those of agent_service.
    options.arret = abandon;
    const http_client::ClientHttp agent(options);
    Abandon appel;
    if (c.appel) appel.demander();
    if (c.agent) abandon->demander();
    const auto arret = service::arret_service(agent, &appel);
    const auto avant = faux.nombre_requetes();
    const auto r = service::envoyer(agent, {"POST", faux.adresse() + "/paquets", "{}", "application/json", &appel});
    if (!c.appel && !c.agent) {
      EXPECT_EQ(arret, std::nullopt) << c.nom;
      EXPECT_TRUE(r) << c.nom;
      continue;
    }
    ASSERT_TRUE(arret) << c.nom;
    // The check made without sending and the call itself must give the same error, so code that
    // only prepares a call can report the failure the call would have met.
    EXPECT_EQ(r, Echec(*arret)) << c.nom;
    EXPECT_EQ(arret->cause, CauseSynchro::HorsLigne) << c.nom;
    EXPECT_EQ(faux.nombre_requetes(), avant) << c.nom;
  }
}

// Over a slow link a transfer lasts as long as its bytes keep moving, up to the whole-request
// bound: only a service that says nothing for the inactivity limit is offline, and a transfer still
// moving at the bound reached the service over a link too slow for it.
TEST(ServiceAutorise, InactiviteEtDureeTotale) {
  const std::string recu(200'000, 'z');
  // Larger than what the system takes into its buffers at once (then seen sent, though it trickles
  // on): the request keeps moving for seconds.
  const std::string envoye(6'000'000, 'e');
  FauxServeur faux;
  faux.repondre("GET", "/gros", ReponseScriptee::texte(recu));
  faux.par_defaut([](const RequeteRecue& r) { return json_statut(200, std::to_string(r.corps.size())); });
  test::RelaisLent relais(faux.port(), 0);
  using std::chrono::milliseconds;
  using std::chrono::seconds;
  struct Cas {
    const char* nom;
    std::string methode, corps;
    std::size_t debit;  // 0: the link is silent
    service::DelaisService delais;
    std::optional<CauseSynchro> cause;  // nothing: the whole reply
    std::string debut;
  };
  // At 100,000 bytes per second the 200,000 bytes take 2 s. With an inactivity limit of 1 s this
  // succeeds, because the limit measures silence and not duration. The last case has the same
  // transfer but a bound of 1.5 s, reached with about a quarter still to come.
  const Cas cas[] = {
      {"réception de 2 s", "GET", "", 100'000, {seconds(1), seconds(60)}, std::nullopt, ""},
      {"envoi de 3 s", "POST", envoye, test::DEUX_MO_PAR_SECONDE, {seconds(3), seconds(60)}, std::nullopt, ""},
      {"service muet", "GET", "", 0, {seconds(1), seconds(60)}, CauseSynchro::HorsLigne, "hors ligne : "},
      {"plus long que la borne",
       "GET",
       "",
       100'000,
       {seconds(1), milliseconds(1500)},
       CauseSynchro::LienTropLent,
       "lien trop lent : "},
  };
  for (const auto& c : cas) {
    // Set in every case, so the silence of the third one is lifted before the fourth.
    relais.silence(c.debit == 0);
    relais.debit(c.debit);
    const auto agent = service::agent_service({.delai = c.delais.total, .delai_inactivite = c.delais.inactivite});
    Jetons j;
    auto r = service::envoyer_autorise(
        agent, {c.methode, relais.adresse() + (c.methode == "GET" ? "/gros" : "/envoi"), c.corps, "text/plain"},
        j.source());
    if (!c.cause) {
      ASSERT_TRUE(r) << c.nom << " : " << r.error().texte;
      // For the upload the server answers with the size it received, so "6000000" proves that the
      // whole body arrived.
      EXPECT_EQ(r->corps, c.methode == "GET" ? recu : std::to_string(envoye.size())) << c.nom;
      continue;
    }
    ASSERT_FALSE(r) << c.nom;
    EXPECT_EQ(r.error().cause, *c.cause) << c.nom << " : " << r.error().texte;
    EXPECT_TRUE(r.error().texte.starts_with(c.debut)) << r.error().texte;
  }
}

TEST(ServiceAutorise, AdresseDeBase) {
  // All the trailing slashes go, however many, while a path such as /v1 is kept; an empty address
  // stays empty.
  for (const auto& [brute, base] : std::vector<std::pair<std::string, std::string>>{
           {"https://service.exemple", "https://service.exemple"},
           {"https://service.exemple///", "https://service.exemple"},
           {"http://127.0.0.1:9/v1/", "http://127.0.0.1:9/v1"},
           {"", ""},
       })
    EXPECT_EQ(service::base_service(brute), base) << brute;
}

}  // namespace
}  // namespace zarn
