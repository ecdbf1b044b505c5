// The token client: form bodies and their order, token replies and their failures, the refresh
// of a Drive client, and the identity token's payload.
#include <gtest/gtest.h>

#include "kit_test/faux_serveur.hpp"
#include "noyau/secret.hpp"
#include "noyau/synchro/google/jeton.hpp"
#include "noyau/synchro/google/tests/outils_google.hpp"
#include "types/url.hpp"

namespace zarn::google {
namespace {

using zarn::test::FauxGoogle;
using zarn::test::FauxServeur;
using zarn::test::json_statut;
using zarn::test::ReponseScriptee;

// Each text goes through encoder_url and is compared with its full result. Letters, digits and ~ -
// . _ pass unchanged; every other byte in the table becomes % and two uppercase hex digits, so é,
// two bytes in UTF-8, gives two escapes. A space is %20 and not +, and a real + is escaped too, so
// the two can't be confused.
TEST(JetonGoogle, EncodageDesValeurs) {
  const std::pair<std::string, std::string> cas[] = {
      {"a b", "a%20b"}, {"a&b", "a%26b"},
      {"a=b", "a%3Db"}, {"é", "%C3%A9"},
      {"~-._", "~-._"}, {"AZaz09", "AZaz09"},
      {"+/", "%2B%2F"}, {"", ""},
      {"\n", "%0A"},    {"http://127.0.0.1:5/api/google/retour", "http%3A%2F%2F127.0.0.1%3A5%2Fapi%2Fgoogle%2Fretour"},
  };
  for (const auto& [texte, attendu] : cas) EXPECT_EQ(encoder_url(texte), attendu) << texte;
}

// The bodies are compared as whole strings, so the order of the fields counts as much as their
// values. corps_formulaire does the encoding: the code c/1 goes in raw and comes out as c%2F1.
TEST(JetonGoogle, FormulairesDansLOrdre) {
  EXPECT_EQ(corps_formulaire(formulaire_echange("id", std::nullopt, "c/1", "v", "http://127.0.0.1:9/r")),
            "grant_type=authorization_code&code=c%2F1&client_id=id&redirect_uri=http%3A%2F%2F127.0.0.1%3A9%2Fr&"
            "code_verifier=v");
  EXPECT_EQ(corps_formulaire(formulaire_echange("id", std::string("s e"), "c", "v", "r")),
            "grant_type=authorization_code&code=c&client_id=id&redirect_uri=r&code_verifier=v&client_secret=s%20e");
  // Without a secret the field is left out rather than sent empty: five fields here, where the
  // call above, with its secret, writes a sixth at the end.
  EXPECT_EQ(formulaire_echange("id", std::nullopt, "c", "v", "r").size(), 5u);
  EXPECT_EQ(corps_formulaire(formulaire_renouvellement("1//r", "id", std::nullopt)),
            "grant_type=refresh_token&refresh_token=1%2F%2Fr&client_id=id");
  EXPECT_EQ(formulaire_renouvellement("r", "id", std::nullopt).size(), 3u);
  EXPECT_EQ(corps_formulaire(formulaire_renouvellement("r", "id", std::string("s"))),
            "grant_type=refresh_token&refresh_token=r&client_id=id&client_secret=s");
}

// Every case scripts one reply on a server of its own and compares the whole Resultat, so a
// success is checked down to its expiry and a failure down to its text and cause.
TEST(JetonGoogle, ReponsesDuPointDeJeton) {
  struct Cas {
    std::string nom;
    ReponseScriptee reponse;
    Resultat<AccesGoogle> attendu;
  };
  // The expiry is the clock plus the lifetime in milliseconds: expires_in 10 at 1'000'000 gives
  // 1'010'000, and a reply without it gets 3'000'000 more. An expires_in of the wrong type is an
  // unreadable reply, not a missing one. The failure text quotes `error` only when it is a string,
  // otherwise "inconnu"; invalid_grant and 429 have causes of their own, which callers can tell
  // from a plain service failure.
  const Cas cas[] = {
      {"complète",
       json_statut(200, R"({"access_token":"a","expires_in":10,"refresh_token":"r","id_token":"i","scope":"x"})"),
       AccesGoogle{"a", "r", "i", 1'000'000 + 10'000}},
      {"sans expires_in", json_statut(200, R"({"access_token":"a"})"),
       AccesGoogle{"a", std::nullopt, std::nullopt, 1'000'000 + 3'000'000}},
      {"sans access_token", json_statut(200, R"({"expires_in":10})"),
       Echec(Erreur::synchro("réponse illisible", CauseSynchro::Service))},
      {"200 en HTML", ReponseScriptee::texte("<html>ok</html>"),
       Echec(Erreur::synchro("réponse illisible", CauseSynchro::Service))},
      {"expires_in en texte", json_statut(200, R"({"access_token":"a","expires_in":"10"})"),
       Echec(Erreur::synchro("réponse illisible", CauseSynchro::Service))},
      {"invalid_grant", json_statut(400, R"({"error":"invalid_grant","error_description":"x"})"),
       Echec(Erreur::synchro("google 400 : invalid_grant", CauseSynchro::SessionRefusee))},
      {"error objet", json_statut(400, R"({"error":{"code":400}})"),
       Echec(Erreur::synchro("google 400 : inconnu", CauseSynchro::Service))},
      {"erreur HTML", ReponseScriptee::texte("<html>", 503),
       Echec(Erreur::synchro("google 503 : inconnu", CauseSynchro::Service))},
      {"429", json_statut(429, R"({"error":"rate_limit"})"),
       Echec(Erreur::synchro("google 429 : rate_limit", CauseSynchro::TropDeDemandes))},
  };
  for (const auto& c : cas) {
    FauxServeur serveur;
    serveur.repondre("POST", "/token", c.reponse);
    // The fixed clock makes the expected expiries exact. The body is given already encoded and
    // must reach the server unchanged.
    auto r = demander_jeton(serveur.adresse() + "/token", "a=b", std::chrono::seconds(5), [] { return 1'000'000; });
    EXPECT_EQ(r, c.attendu) << c.nom;
    const auto requetes = serveur.requetes();
    // One request in each case, the 429 and 503 replies included: demander_jeton does not try
    // again by itself. The assertion also protects the indexing below.
    ASSERT_EQ(requetes.size(), 1u);
    EXPECT_EQ(requetes[0].corps, "a=b");
    ASSERT_NE(requetes[0].entete("content-type"), nullptr);
    EXPECT_EQ(*requetes[0].entete("content-type"), "application/x-www-form-urlencoded");
    // The client's identity travels in the form body, so no authorization header may go with it.
    EXPECT_EQ(requetes[0].entete("authorization"), nullptr);
  }
}

// A connection closed without a reply must give the HorsLigne cause, while any HTTP status, even
// an unexpected one, is an answer from the service.
TEST(JetonGoogle, HorsLigne) {
  auto serveur = std::make_unique<FauxServeur>();
  serveur->repondre("POST", "/token", ReponseScriptee::fermeture());
  auto r = demander_jeton(serveur->adresse() + "/token", "", std::chrono::seconds(5));
  ASSERT_FALSE(r);
  // Only the prefix is compared, because what follows it describes the network failure and can
  // vary.
  EXPECT_TRUE(r.error().texte.starts_with("hors ligne : ")) << r.error().texte;
  EXPECT_EQ(r.error().cause, CauseSynchro::HorsLigne);
  // A redirect is no token: it comes back as a status.
  serveur->repondre("POST", "/token", ReponseScriptee{302, {{"location", "http://127.0.0.1:1/"}}, "", {}, false});
  // Following the redirect would mean connecting to port 1 and most likely end as HorsLigne;
  // expecting the 302 itself shows that the redirect was not followed.
  EXPECT_EQ(demander_jeton(serveur->adresse() + "/token", "", std::chrono::seconds(5)),
            Echec(Erreur::synchro("google 302 : inconnu", CauseSynchro::Service)));
}

// The fake is given the challenge computed from the verifier, and the exchange sends the verifier
// itself. The three exchanges of the same code depend on their order: wrong verifier, right one,
// then a replay.
TEST(JetonGoogle, EchangeDuCodeAvecLeVerificateur) {
  FauxGoogle faux;
  const std::string verificateur(64, 'v');
  faux.ajouter_code({"code-1", defi_pkce(verificateur), "sub-42", "ami@exemple.fr"});
  const std::string jeton = faux.adresse() + "/token";
  // The refusal for a wrong verifier does not use up the code, since the next call succeeds with
  // the same one.
  EXPECT_EQ(echanger_code(jeton, "id", std::nullopt, "code-1", "faux", "http://127.0.0.1:1/api/google/retour"),
            Echec(Erreur::synchro("google 400 : invalid_grant", CauseSynchro::SessionRefusee)));
  auto acces = echanger_code(jeton, "id", std::nullopt, "code-1", verificateur, "http://127.0.0.1:1/api/google/retour");
  ASSERT_TRUE(acces) << acces.error().texte;
  EXPECT_EQ(acces->access_token, faux.acces());
  EXPECT_EQ(acces->refresh_token, faux.renouvellement());
  ASSERT_TRUE(acces->id_token);
  // The identity read from the token is the one registered with the code above, which ties the
  // exchange to the payload reader.
  EXPECT_EQ(lire_id_token(*acces->id_token), (IdentiteGoogle{"sub-42", "ami@exemple.fr"}));
  // A code serves once.
  EXPECT_EQ(echanger_code(jeton, "id", std::nullopt, "code-1", verificateur, "r"),
            Echec(Erreur::synchro("google 400 : invalid_grant", CauseSynchro::SessionRefusee)));
}

// renouveler_acces changes the client in place, so each step starts from the state the one before
// left: same refresh token, rotated token, second rotation, then refusal.
TEST(JetonGoogle, RenouvellementDuClient) {
  FauxGoogle faux;
  auto client = test::client_faux(faux);
  std::int64_t maintenant = 5'000'000;
  // The clock reads the local variable by reference, so expiries can be compared exactly with
  // `maintenant`.
  client.horloge = [&] { return maintenant; };

  // Without a new refresh token: the held one stays, no change to write back.
  ASSERT_TRUE(renouveler_acces(client));
  EXPECT_EQ(client.acces.access_token, faux.acces());
  // The fake's usual reply lasts 3599 seconds, counted here in milliseconds from the client's own
  // clock.
  EXPECT_EQ(client.acces.expire_ms, maintenant + 3'599'000);
  EXPECT_EQ(client.renouvellement, "renouvellement-1");
  EXPECT_FALSE(client.renouvellement_change);

  // A new refresh token replaces the held one; a reply without expires_in lasts 50 minutes.
  faux.tourner_renouvellement();
  // From here the replies carry no expires_in, so the expiry has to come from
  // DUREE_JETON_DEFAUT_MS.
  faux.duree_jeton(std::nullopt);
  ASSERT_TRUE(renouveler_acces(client));
  EXPECT_EQ(client.renouvellement, "renouvellement-2");
  EXPECT_TRUE(client.renouvellement_change);
  EXPECT_EQ(client.acces.expire_ms, maintenant + DUREE_JETON_DEFAUT_MS);
  // The next refresh of the same work sends the new refresh token.
  ASSERT_TRUE(renouveler_acces(client));
  // The rotation is still on, so this refresh brings a third token. The request for it, checked
  // below, still carries the second, the one held when it was sent.
  EXPECT_EQ(client.renouvellement, "renouvellement-3");
  const auto requetes = faux.requetes();
  ASSERT_EQ(requetes.size(), 3u);
  EXPECT_EQ(requetes[2].corps, "grant_type=refresh_token&refresh_token=renouvellement-2&client_id=client-zarn");

  // A refused refresh leaves the client as it was.
  const AccesGoogle avant = client.acces;
  faux.tourner_renouvellement(false);
  client.renouvellement = "revoque";
  EXPECT_EQ(renouveler_acces(client),
            Echec(Erreur::synchro("google 400 : invalid_grant", CauseSynchro::SessionRefusee)));
  // The old access token and its expiry must survive a refusal whole; a half-written one would
  // pair a token with the wrong expiry.
  EXPECT_EQ(client.acces, avant);
}

// The reply repeats the refresh token already held. The change flag follows a difference in value,
// not the mere presence of the field, so nothing is marked for writing back.
TEST(JetonGoogle, MemeJetonDeRenouvellement) {
  zarn::test::FauxServeur serveur;
  serveur.repondre("POST", "/token", json_statut(200, R"({"access_token":"a","refresh_token":"r1"})"));
  auto client = nouveau_client_drive(adresses_google(std::nullopt, serveur.adresse(), std::nullopt), "id", std::nullopt,
                                     "r1", {std::chrono::seconds(5), std::chrono::seconds(5)});
  ASSERT_TRUE(renouveler_acces(client));
  EXPECT_EQ(client.acces.access_token, "a");
  EXPECT_FALSE(client.renouvellement_change);
}

// Builds the payload part of an identity token. The result has no = padding, which the "avec ="
// case below relies on when it adds one.
std::string b64(std::string_view texte) {
  return base64url(reinterpret_cast<const unsigned char*>(texte.data()), texte.size());
}

// Only the part after the first dot decides the result: "h" is no real header, and the token reads
// with or without a signature part. `sub` must be a string, or there is no identity; an `email`
// that is missing or not a string only leaves that field empty.
TEST(JetonGoogle, JetonDIdentite) {
  struct Cas {
    std::string nom;
    std::string jeton;
    std::optional<IdentiteGoogle> attendu;
  };
  // The payload must be strict base64url. Its eleven bytes take 15 characters, so one = would be
  // correct padding, and it is refused all the same; so is +, which belongs to the classic
  // alphabet. Those 15 characters carry 90 bits for 88 of data, and the last two must be zero:
  // ending in 1 instead of 0 sets one of them.
  const Cas cas[] = {
      {"complet", "h." + b64(R"({"sub":"1","email":"a@b.c"})") + ".sig", IdentiteGoogle{"1", "a@b.c"}},
      {"sans signature", "h." + b64(R"({"sub":"1"})"), IdentiteGoogle{"1", ""}},
      {"email non texte", "h." + b64(R"({"sub":"1","email":5})") + ".s", IdentiteGoogle{"1", ""}},
      {"sub nombre", "h." + b64(R"({"sub":1})") + ".s", std::nullopt},
      {"sans sub", "h." + b64(R"({"email":"a"})") + ".s", std::nullopt},
      {"pas un objet", "h." + b64(R"(["sub"])") + ".s", std::nullopt},
      {"pas du JSON", "h." + b64("sub") + ".s", std::nullopt},
      {"avec =", "h." + b64(R"({"sub":"1"})") + "=.s", std::nullopt},
      {"base64 classique", "h.eyJzdWIiOiIxIn0+.s", std::nullopt},
      {"bits de fin", "h.eyJzdWIiOiIxIn1.s", std::nullopt},
      {"sans point", b64(R"({"sub":"1"})"), std::nullopt},
      {"vide", "", std::nullopt},
  };
  for (const auto& c : cas) EXPECT_EQ(lire_id_token(c.jeton), c.attendu) << c.nom;
}

}  // namespace
}  // namespace zarn::google
