/*
 * Checks how Spotify tokens are read from and written to the vault, how form bodies are encoded,
 * and how a reply of the token endpoint becomes either tokens or an EchecJetons. Where state is
 * needed, a test builds a BancMusique, passes its state to the function under test, then looks at
 * the vault entry or at the requests its accounts server received. A fresh bench for each table
 * row keeps one row's stored entry and request log out of the next.
 */
#include "serveur/musique/jetons.hpp"

#include <gtest/gtest.h>

#include "serveur/musique/tests/banc_musique.hpp"

namespace zarn::musique {
namespace {

using test::BancMusique;
using test::ReponseScriptee;

TEST(JetonsMusique, EntreeDuCoffre) {
  struct Cas {
    std::string entree;
    std::optional<Jetons> attendu;
  };
  // Surrounding whitespace, unknown keys and an expiry of 0 are accepted. A negative or fractional
  // expiry, a missing or non-text token, a repeated key, text after the object or an array makes
  // the whole entry unreadable; no partial Jetons comes back.
  const Cas cas[] = {
      {R"({"acces":"a","renouveau":"r","expire":12})", Jetons{"a", "r", 12}},
      {" \n{\"acces\":\"a\",\"renouveau\":\"r\",\"expire\":0,\"autre\":[1]} ", Jetons{"a", "r", 0}},
      {R"({"acces":"a","renouveau":"r","expire":-1})", std::nullopt},
      {R"({"acces":"a","renouveau":"r","expire":1.5})", std::nullopt},
      {R"({"acces":"a","expire":12})", std::nullopt},
      {R"({"acces":"a","renouveau":7,"expire":12})", std::nullopt},
      {R"({"acces":"a","acces":"b","renouveau":"r","expire":12})", std::nullopt},
      {R"({"acces":"a","renouveau":"r","expire":12} x)", std::nullopt},
      {R"(["a","r",12])", std::nullopt},
  };
  for (const auto& c : cas) {
    BancMusique b;
    // Writing the raw text straight to the vault, and not through ecrire_jetons_spotify, is what
    // lets malformed entries get there.
    b.coffre->ecrire_coffre(ENTREE_JETONS, c.entree);
    auto lus = lire_jetons_spotify(*b.etat);
    // ASSERT ends the test on a mismatch, so attendu is dereferenced below only when it holds a
    // value.
    ASSERT_EQ(lus.has_value(), c.attendu.has_value()) << c.entree;
    if (lus) {
      EXPECT_EQ(lus->acces, c.attendu->acces);
      EXPECT_EQ(lus->renouveau, c.attendu->renouveau);
      EXPECT_EQ(lus->expire, c.attendu->expire);
    }
    // An entry that does not read is left as it was.
    EXPECT_EQ(b.entree(), c.entree);
  }
}

TEST(JetonsMusique, FormeRangee) {
  BancMusique b;
  ASSERT_TRUE(ecrire_jetons_spotify(*b.etat, Jetons{"a\"b", "r", 1800000060}));
  // The whole text is compared, which fixes the key order, the absence of spaces and the escaping
  // of the quote inside the token.
  EXPECT_EQ(b.entree(), R"({"acces":"a\"b","renouveau":"r","expire":1800000060})");
  // A refused vault write must come back as false, so the caller can tell that the tokens were not
  // kept.
  b.coffre->refuser_ecritures(true);
  EXPECT_FALSE(ecrire_jetons_spotify(*b.etat, Jetons{"x", "y", 1}));
}

TEST(JetonsMusique, Formulaire) {
  // Pairs keep their order and values are percent-encoded byte by byte in UTF-8: a space gives %20
  // and not a plus sign, é gives its two bytes %C3%A9, and ~ stays as it is. An empty value still
  // leaves its key and equals sign.
  EXPECT_EQ(corps_formulaire({{"grant_type", "refresh_token"}, {"refresh_token", "a b/é~"}, {"client_id", ""}}),
            "grant_type=refresh_token&refresh_token=a%20b%2F%C3%A9~&client_id=");
  EXPECT_EQ(corps_formulaire({}), "");
}

// Every reply of the token endpoint, and what it gives with "r0" as the refresh token to keep.
TEST(JetonsMusique, ReponsesDuServiceDeComptes) {
  using E = EchecJetons;
  struct Cas {
    std::string nom;
    ReponseScriptee reponse;
    std::optional<Jetons> attendu;
    // A row fills either attendu or echec; the loop dereferences echec as soon as no tokens are
    // expected.
    std::optional<EchecJetons> echec;
  };
  // Expiry is stored as an absolute time counted from this instant: expires_in 120 gives t + 120.
  // A missing, negative or fractional duration does not fail the reply but counts as 3600 seconds.
  const std::uint64_t t = test::MAINTENANT_ESSAI;
  // 400, 401, 403 and 404 mean refused; 429, 5xx and a dropped connection mean offline. A 302, a
  // body that is not JSON or a 200 with a bad token is unusable. An access token with a space or a
  // line break is among these, since a line break would end the header line that carries it.
  const Cas cas[] = {
      {"complète",
       test::json_statut(200, R"({"access_token":"A","refresh_token":"R","expires_in":120})"),
       Jetons{"A", "R", t + 120},
       {}},
      {"sans renouveau",
       test::json_statut(200, R"({"access_token":"A","expires_in":5})"),
       Jetons{"A", "r0", t + 5},
       {}},
      {"sans durée",
       test::json_statut(200, R"({"access_token":"A","refresh_token":"R"})"),
       Jetons{"A", "R", t + 3600},
       {}},
      {"durée négative",
       test::json_statut(200, R"({"access_token":"A","expires_in":-5})"),
       Jetons{"A", "r0", t + 3600},
       {}},
      {"durée fractionnaire",
       test::json_statut(200, R"({"access_token":"A","expires_in":2.5})"),
       Jetons{"A", "r0", t + 3600},
       {}},
      {"accès vide", test::json_statut(200, R"({"access_token":"","refresh_token":"R"})"), {}, E::Inutilisable},
      {"accès avec retour chariot",
       test::json_statut(200, R"({"access_token":"A\r\nX: y","refresh_token":"R"})"),
       {},
       E::Inutilisable},
      {"accès avec espace", test::json_statut(200, R"({"access_token":"A B"})"), {}, E::Inutilisable},
      {"accès non texte", test::json_statut(200, R"({"access_token":7})"), {}, E::Inutilisable},
      {"renouveau vide", test::json_statut(200, R"({"access_token":"A","refresh_token":""})"), {}, E::Inutilisable},
      {"pas du JSON", ReponseScriptee::texte("<html>"), {}, E::Inutilisable},
      {"400", test::json_statut(400, R"({"error":"invalid_grant"})"), {}, E::Refusee},
      {"401", test::json_statut(401, R"({"error":"invalid_client"})"), {}, E::Refusee},
      {"403", test::json_statut(403, "{}"), {}, E::Refusee},
      {"404", test::json_statut(404, "{}"), {}, E::Refusee},
      {"302", test::json_statut(302, "{}"), {}, E::Inutilisable},
      {"429", test::json_statut(429, "{}"), {}, E::HorsLigne},
      {"500", test::json_statut(500, "{}"), {}, E::HorsLigne},
      {"503", test::json_statut(503, "{}"), {}, E::HorsLigne},
      {"coupure", ReponseScriptee::fermeture(), {}, E::HorsLigne},
  };
  for (const auto& c : cas) {
    BancMusique b;
    b.comptes.serveur().repondre("POST", "/api/token", c.reponse);
    // The last argument stands in for a refresh token absent from the reply, as in "sans
    // renouveau". One that is present but empty is an error and does not fall back to r0.
    auto r = demander_jetons(*b.etat, "grant_type=refresh_token&refresh_token=r0", std::string("r0"));
    ASSERT_EQ(r.has_value(), c.attendu.has_value()) << c.nom;
    if (r) {
      EXPECT_EQ(r->acces, c.attendu->acces) << c.nom;
      EXPECT_EQ(r->renouveau, c.attendu->renouveau) << c.nom;
      EXPECT_EQ(r->expire, c.attendu->expire) << c.nom;
    } else {
      EXPECT_EQ(r.error(), *c.echec) << c.nom;
    }
    const auto requetes = b.comptes.requetes();
    // Exactly one request, even after a 429 or 503: the function does not retry by itself. ASSERT
    // also protects the indexing below.
    ASSERT_EQ(requetes.size(), 1u) << c.nom;
    EXPECT_EQ(*requetes[0].entete("content-type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(requetes[0].corps, "grant_type=refresh_token&refresh_token=r0");
    // Nothing is stored by the request itself.
    EXPECT_EQ(b.entree(), "") << c.nom;
  }
}

TEST(JetonsMusique, SansRenouveauNiSecours) {
  BancMusique b;
  b.comptes.serveur().repondre("POST", "/api/token", test::json_statut(200, R"({"access_token":"A"})"));
  // The reply has no refresh token and the caller gives none to keep, so even a 200 with a good
  // access token is unusable.
  auto r = demander_jetons(*b.etat, "x=1", std::nullopt);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), EchecJetons::Inutilisable);
  // Unusable and refused share one code for the interface; only being offline is told apart.
  EXPECT_EQ(code_echec_jetons(EchecJetons::Inutilisable), "connexion_echouee");
  EXPECT_EQ(code_echec_jetons(EchecJetons::Refusee), "connexion_echouee");
  EXPECT_EQ(code_echec_jetons(EchecJetons::HorsLigne), "hors_ligne");
}

TEST(JetonsMusique, DelaiDepasse) {
  // The time-out is the state's; a short one keeps the test fast.
  BancMusique b(std::string(test::CLIENT_ESSAI), std::nullopt, std::chrono::milliseconds(200));
  auto lent = test::json_statut(200, R"({"access_token":"A","refresh_token":"R"})");
  // The reply is valid, so only its delay can make it fail: 3 seconds against a limit of 200
  // milliseconds, reported like a dropped connection.
  lent.delai = std::chrono::seconds(3);
  b.comptes.serveur().repondre("POST", "/api/token", lent);
  auto r = demander_jetons(*b.etat, "x=1", std::nullopt);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), EchecJetons::HorsLigne);
}

}  // namespace
}  // namespace zarn::musique
