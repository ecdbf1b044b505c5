/*
 * Checks the relay that sends AI messages through the signed-in account: how each service answer
 * becomes a text or an error kind, what the request carries, and how tokens and credits change on
 * the way. Each test signs a BancCompte in to a FauxNuage, calls relais_agent directly or through
 * DiscussionRoutee, then inspects the result, the stored balance and the requests the service
 * received. The last test covers when the router falls back on the relay.
 */
#include "serveur/compte/relais.hpp"

#include <gtest/gtest.h>

#include "serveur/compte/tests/banc_compte.hpp"
#include "serveur/ia/routeur.hpp"
#include "serveur/ia/tests/discussion_scriptee.hpp"

namespace zarn::compte {
namespace {

using test::BancCompte;
using test::FauxNuage;
using test::PanneNuage;

// The same two messages go into each call, and DemandeEnvoyee checks their JSON form word for
// word.
const std::vector<MessageIa> MESSAGES{{"system", "Tu aides."}, {"user", "Bonjour"}};

// Sign-in and token renewal also show up in requetes(), so counting relay calls means keeping just
// those to /agent.
std::vector<test::RequeteRecue> appels_relais(const FauxNuage& nuage) {
  std::vector<test::RequeteRecue> r;
  for (auto& q : nuage.requetes())
    if (q.chemin == "/agent") r.push_back(q);
  return r;
}

TEST(RelaisCompte, ReponsesDuRelais) {
  // An empty texte selects the failure branch of the loop; in rows that have a text, genre and
  // detail are not looked at.
  struct Cas {
    int statut;
    std::string corps;
    std::optional<std::string> texte;  // the reply, or
    Erreur::Genre genre;               // the failure's kind
    std::string detail;
    std::optional<std::int64_t> credits;  // the balance stored afterwards
  };
  const auto G = Erreur::Genre::Agent;
  // With status 200 the balance is always overwritten: a missing value, or one too large for a
  // signed 64-bit integer such as 18446744073709551615, stores 0. Other statuses leave the 100
  // from sign-in, except for the refused session. A text of blanks alone is an empty reply, while
  // "  devant" keeps its leading spaces. When erreur is not a string, or the body is not JSON, the
  // detail ends in "inconnu".
  for (const auto& c : std::vector<Cas>{
           {200, R"({"texte":"{\"a\":1}","credits":7})", R"({"a":1})", G, "", 7},
           {200, R"({"texte":"  devant","erreur":3})", "  devant", G, "", 0},
           {200, R"({"credits":5})", std::nullopt, G, "réponse vide", 5},
           {200, R"({"texte":" \n ","credits":18446744073709551615})", std::nullopt, G, "réponse vide", 0},
           {200, "pas du json", std::nullopt, G, "réponse vide", 0},
           {402, R"({"erreur":"credits_epuises"})", std::nullopt, Erreur::Genre::QuotaAtteint, "", 100},
           {403, R"({"erreur":"interdit"})", std::nullopt, Erreur::Genre::CleAgent, "", 100},
           // The session refused: signed out, the credits forgotten with the pair.
           {403, R"({"erreur":"jeton refusé"})", std::nullopt, Erreur::Genre::CleAgent, "", std::nullopt},
           {429, R"({"erreur":"lent"})", std::nullopt, G, "relais 429 : lent", 100},
           {503, R"({"erreur":"relais_non_configure"})", std::nullopt, Erreur::Genre::CleAgent, "", 100},
           {503, R"({"erreur":"maintenance"})", std::nullopt, G, "relais 503 : maintenance", 100},
           {503, "<html>", std::nullopt, G, "relais 503 : inconnu", 100},
           {500, R"({"erreur":42})", std::nullopt, G, "relais 500 : inconnu", 100},
       }) {
    FauxNuage nuage;
    BancCompte b(nuage);
    b.connecter(nuage);  // the account read stores 100 credits
    // Injected after sign-in so that 100 credits are already stored. The cast is needed because
    // braces do not allow narrowing an int to 16 bits.
    nuage.injecter(PanneNuage{
        .methode = "POST", .chemin = "/agent", .statut = static_cast<std::uint16_t>(c.statut), .corps = c.corps});
    auto r = relais_agent(*b.etat, TailleModele::Grand, MESSAGES);
    if (c.texte) {
      ASSERT_TRUE(r) << c.corps << " " << r.error().texte;
      EXPECT_EQ(*r, *c.texte);
    } else {
      ASSERT_FALSE(r) << c.corps;
      EXPECT_EQ(r.error().genre, c.genre) << c.corps;
      EXPECT_EQ(r.error().texte, c.detail) << c.corps;
    }
    // Checked for successes and failures alike, since a reply with no usable text still updates
    // the balance: {"credits":5} fails and stores 5.
    EXPECT_EQ(b.etat->infos.credits, c.credits) << c.corps;
  }
}

TEST(RelaisCompte, DemandeEnvoyee) {
  FauxNuage nuage;
  BancCompte b(nuage);
  b.connecter(nuage);
  nuage.texte_agent(R"({"reponse":"Oui."})");
  auto r = relais_agent(*b.etat, TailleModele::Petit, MESSAGES);
  ASSERT_TRUE(r) << r.error().texte;
  EXPECT_EQ(*r, R"({"reponse":"Oui."})");
  // One call brings the 100 credits read at sign-in down to 99.
  EXPECT_EQ(b.etat->infos.credits, 99);
  const auto appels = appels_relais(nuage);
  ASSERT_EQ(appels.size(), 1u);
  // The token sent is the service's current one, and a single call shows that no renewal was
  // needed.
  EXPECT_EQ(*appels[0].entete("authorization"), "Bearer " + nuage.acces());
  const auto corps = json::lire(appels[0].corps).value();
  EXPECT_EQ(corps["taille"], "petit");
  EXPECT_EQ(corps["json"], true);
  // Both sides are parsed first, so spacing in the request body does not matter.
  EXPECT_EQ(corps["messages"], json::lire(R"([{"role":"system","content":"Tu aides."},)"
                                          R"({"role":"user","content":"Bonjour"}])")
                                   .value());
}

TEST(RelaisCompte, RenouvellementPuisNouvelEssai) {
  FauxNuage nuage;
  BancCompte b(nuage);
  b.connecter(nuage);
  nuage.expirer_acces();
  auto r = relais_agent(*b.etat, TailleModele::Grand, MESSAGES);
  ASSERT_TRUE(r) << r.error().texte;
  // The first call is refused for its expired token, and the second repeats it with the renewed
  // one; the caller sees only the success.
  EXPECT_EQ(appels_relais(nuage).size(), 2u);
  EXPECT_EQ(b.coffre->lire_coffre(ENTREE_ACCES), nuage.acces());
  EXPECT_EQ(b.coffre->lire_coffre(ENTREE_RENOUVELLEMENT), nuage.renouvellement());

  // A renewal the service refuses: the session is over, as for any other cloud call.
  nuage.expirer_acces();
  // With the token expired again and renewal refused, there is no second attempt to make, and the
  // failure has to clear both vault entries.
  nuage.refuser_renouvellement();
  r = relais_agent(*b.etat, TailleModele::Grand, MESSAGES);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().genre, Erreur::Genre::CleAgent);
  const auto s = b.statut();
  EXPECT_EQ(s["connecte"], false);
  EXPECT_EQ(s["erreur"], "session_expiree");
  EXPECT_FALSE(b.coffre->lire_coffre(ENTREE_RENOUVELLEMENT));
  EXPECT_FALSE(b.coffre->lire_coffre(ENTREE_ACCES));
}

TEST(RelaisCompte, SansCompteEtPortFerme) {
  FauxNuage nuage;
  BancCompte b(nuage);
  auto r = relais_agent(*b.etat, TailleModele::Grand, MESSAGES);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().genre, Erreur::Genre::CleAgent);
  // Without an account the relay fails before any network use.
  EXPECT_EQ(nuage.nombre_requetes(), 0u);

  b.connecter(nuage);
  // The service gone: its port closed.
  std::string adresse;
  {
    // Lives just long enough to provide an address: the copy outlasts the block, while the port
    // closes with the object.
    FauxNuage parti;
    adresse = parti.adresse();
  }
  // Changed on the client alone. Going through the address route would sign the account out, and
  // the call would then fail with CleAgent before trying to connect.
  b.etat->client->adresse = adresse;
  r = relais_agent(*b.etat, TailleModele::Grand, MESSAGES);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().genre, Erreur::Genre::Agent);
  // A connection that fails has its own fixed text, without the status number found in "relais 503
  // : maintenance".
  EXPECT_EQ(r.error().texte, "relais injoignable");
}

TEST(RelaisCompte, RoutageDesDiscussions) {
  FauxNuage nuage;
  BancCompte b(nuage);
  // Shares the bench's state, so the sign-in made later in this test is visible to a router built
  // before it.
  auto relais = std::make_shared<DiscussionRelais>(b.etat);
  auto environnement = std::make_shared<test::DiscussionScriptee>();
  environnement->repondre("de l'environnement");

  // Both providers ahead of the relay are null, which leaves the account as the only way to
  // answer.
  DiscussionRoutee sans_rien(nullptr, nullptr, relais);
  EXPECT_FALSE(sans_rien.disponible());
  auto r = sans_rien.discuter_brut(TailleModele::Petit, MESSAGES, "fr", {});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().genre, Erreur::Genre::CleAgent);

  b.connecter(nuage);
  // The same router turns available after sign-in, so availability follows the account's state and
  // is not settled at construction.
  EXPECT_TRUE(sans_rien.disponible());
  r = sans_rien.discuter_brut(TailleModele::Petit, MESSAGES, "fr", {});
  ASSERT_TRUE(r) << r.error().texte;
  EXPECT_EQ(appels_relais(nuage).size(), 1u);

  // A provider from the environment comes before the relay.
  DiscussionRoutee avec_environnement(nullptr, environnement, relais);
  r = avec_environnement.discuter_brut(TailleModele::Petit, MESSAGES, "fr", {});
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, "de l'environnement");
  // Still the one call from before: the environment's provider answered, and the relay was not
  // contacted although the account is signed in.
  EXPECT_EQ(appels_relais(nuage).size(), 1u);
}

}  // namespace
}  // namespace zarn::compte
