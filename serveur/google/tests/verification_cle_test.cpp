#include "serveur/google/verification_cle.hpp"

#include <gtest/gtest.h>

#include "noyau/synchro/scellement.hpp"
#include "serveur/google/tests/banc_google.hpp"

namespace zarn::google {
namespace {

using synchro::CleCompte;
using test::BancGoogle;
using test::FauxGoogle;

// Must stay a phrase that lire_phrase_secours accepts: cle_a() takes its value without checking,
// so a bad word would throw in the tests that use it.
const std::string PHRASE_A =
    "monument dépenser féroce entasser comédie ferveur optique sonnette codifier discuter dioxyde nerveux";

CleCompte cle_a() { return synchro::lire_phrase_secours(PHRASE_A).value(); }
// Makes a new key at each call, so a test that needs the same key twice has to keep the result.
CleCompte cle_b() { return synchro::nouvelle_cle_compte().value(); }
std::string phrase(const CleCompte& c) { return synchro::phrase_de_cle(c); }

// Seals the fixed witness text under the key, so verifier_temoin can tell whether a key belongs to
// the account by opening it.
std::string temoin_de(const CleCompte& c) {
  return synchro::sceller_paquet(c.donnees, synchro::TEMOIN_PHRASE, synchro::TEMOIN_ROLE).value();
}

std::vector<std::string> noms(const FauxGoogle& faux) {
  std::vector<std::string> n;
  for (const auto& f : faux.fichiers()) n.push_back(f.nom);
  return n;
}

std::string temoin_sur(const FauxGoogle& faux) {
  for (const auto& f : faux.fichiers())
    if (f.nom == "zarn-temoin") return f.contenu;
  return {};
}

// The check as a sync run makes it: the guard's client, then the key.
Resultat<CleCompte> verifier(BancGoogle& b, const CleCompte* entree = nullptr) {
  auto client = client_drive(*b.etat, DELAI_DRIVE);
  // A client that can't be made throws, so that it is not mistaken for an answer of the key check.
  if (!client) throw std::runtime_error(client.error());
  return verifier_cle_google(*b.etat, *client, entree);
}

std::string code_de(BancGoogle& b, const Resultat<CleCompte>& r) {
  return r ? std::string("ok") : code_erreur_google(*b.etat, r.error());
}

TEST(VerificationCle, PremierAppareilSurDossierVide) {
  FauxGoogle faux;
  BancGoogle b(faux);
  b.connecter(faux);
  auto cle = verifier(b);
  ASSERT_TRUE(cle) << cle.error().texte;
  EXPECT_EQ(noms(faux), std::vector<std::string>{"zarn-temoin"});
  EXPECT_EQ(b.coffre->lire_coffre(ENTREE_CLE_GOOGLE), phrase(*cle));
  EXPECT_TRUE(synchro::verifier_temoin(*cle, faux.fichiers()[0].contenu));
  // A second check finds the same key and writes nothing more.
  auto encore = verifier(b);
  ASSERT_TRUE(encore);
  EXPECT_TRUE(synchro::meme_cle(*cle, *encore));
  EXPECT_EQ(faux.fichiers().size(), 1u);
}

TEST(VerificationCle, Cas) {
  struct Cas {
    std::string nom;
    std::optional<std::string> coffre;   // the vault's google-cle
    std::optional<std::string> temoin;   // the witness's key phrase ("" : a blob of no key)
    std::optional<std::string> fichier;  // the plain key file's text
    bool autre_fichier;                  // some other data on Drive
    std::string code;
    std::optional<std::string> coffre_apres;  // nothing: as before
    std::vector<std::string> noms_apres;
  };
  const std::string a = phrase(cle_a()), b_ = phrase(cle_b());
  // For example, "fichier de clé repris sans témoin" starts with an empty vault, other data and a
  // key file holding a: the check answers ok, a enters the vault, the witness is written and
  // zarn-cle is gone.
  for (const auto& c : std::vector<Cas>{
           {"données sans témoin ni clé", {}, {}, {}, true, "cle_absente", {}, {"zarn-m"}},
           {"phrase locale illisible, témoin présent",
            "pas une phrase",
            a,
            {},
            false,
            "cle_absente",
            {},
            {"zarn-temoin"}},
           {"clé locale, témoin d'une autre", a, b_, {}, false, "cle_differente", {}, {"zarn-temoin"}},
           {"témoin qui ne s'ouvre pas", a, "", {}, false, "cle_differente", {}, {"zarn-temoin"}},
           {"clé locale, témoin du compte", a, a, {}, false, "ok", {}, {"zarn-temoin"}},
           {"clé locale sans témoin: témoin écrit", a, {}, {}, true, "ok", {}, {"zarn-m", "zarn-temoin"}},
           {"fichier de clé identique: effacé", a, {}, "  " + a + "\n", false, "ok", {}, {"zarn-temoin"}},
           {"fichier de clé différent: gardé", a, a, b_, false, "cle_differente", {}, {"zarn-temoin", "zarn-cle"}},
           {"fichier de clé illisible", a, {}, "douze mots faux", false, "cle_invalide", {}, {"zarn-cle"}},
           {"fichier de clé repris", {}, a, a, true, "ok", a, {"zarn-m", "zarn-temoin"}},
           {"fichier de clé repris sans témoin", {}, {}, a, true, "ok", a, {"zarn-m", "zarn-temoin"}},
           {"fichier de clé d'une autre que le témoin",
            {},
            b_,
            a,
            false,
            "cle_differente",
            {},
            {"zarn-temoin", "zarn-cle"}},
       }) {
    FauxGoogle faux;
    BancGoogle b(faux);
    b.connecter(faux);
    if (c.coffre) b.coffre->ecrire_coffre(ENTREE_CLE_GOOGLE, *c.coffre);
    if (c.autre_fichier) faux.deposer("zarn-m", {{"a", "x"}}, "{}");
    // The deposits run in the order data, witness, key file, which noms_apres follows. An empty
    // phrase deposits 64 plain bytes that no key opens.
    if (c.temoin)
      faux.deposer(
          "zarn-temoin", json::Json::object(),
          c.temoin->empty() ? std::string(64, 'x') : temoin_de(synchro::lire_phrase_secours(*c.temoin).value()));
    if (c.fichier) faux.deposer("zarn-cle", json::Json::object(), *c.fichier);
    const auto r = verifier(b);
    EXPECT_EQ(code_de(b, r), c.code) << c.nom;
    EXPECT_EQ(b.coffre->lire_coffre(ENTREE_CLE_GOOGLE), c.coffre_apres ? c.coffre_apres : c.coffre) << c.nom;
    EXPECT_EQ(noms(faux), c.noms_apres) << c.nom;
    // On success the returned key must open the witness now on Drive, including in rows that
    // started without one.
    if (r) {
      EXPECT_TRUE(synchro::verifier_temoin(*r, temoin_sur(faux))) << c.nom;
    }
  }
}

// Two witnesses can coexist; the first deposited decides, so a passes although the second was
// sealed with another key.
TEST(VerificationCle, LePlusAncienTemoinGagne) {
  FauxGoogle faux;
  const auto a = cle_a();
  faux.deposer("zarn-temoin", json::Json::object(), temoin_de(a));
  faux.deposer("zarn-temoin", json::Json::object(), temoin_de(cle_b()));
  BancGoogle b(faux);
  b.connecter(faux);
  b.coffre->ecrire_coffre(ENTREE_CLE_GOOGLE, phrase(a));
  EXPECT_TRUE(verifier(b));
  // A fresh key, equal to neither witness's.
  b.coffre->ecrire_coffre(ENTREE_CLE_GOOGLE, phrase(cle_b()));
  EXPECT_EQ(code_de(b, verifier(b)), "cle_differente");
}

// The witness goes to Drive before the key goes to the vault: when the vault refuses, the witness
// stays and the vault has no key.
TEST(VerificationCle, CoffreQuiRefuseGardeLeTemoin) {
  FauxGoogle faux;
  BancGoogle b(faux);
  b.connecter(faux);
  b.coffre->refuser_ecritures(true);
  EXPECT_EQ(code_de(b, verifier(b)), "coffre");
  EXPECT_EQ(noms(faux), std::vector<std::string>{"zarn-temoin"});
  EXPECT_FALSE(b.coffre->lire_coffre(ENTREE_CLE_GOOGLE));
}

TEST(VerificationCle, CleEntreeNAtteintLeCoffreQuApresLeTemoin) {
  FauxGoogle faux;
  const auto a = cle_a();
  faux.deposer("zarn-temoin", json::Json::object(), temoin_de(a));
  BancGoogle b(faux);
  b.connecter(faux);
  const auto autre = cle_b();
  b.coffre->ecrire_coffre(ENTREE_CLE_GOOGLE, phrase(a));
  // The entered key is compared with the witness first, so a wrong one leaves the key already in
  // the vault untouched.
  EXPECT_EQ(code_de(b, verifier(b, &autre)), "cle_differente");
  EXPECT_EQ(b.coffre->lire_coffre(ENTREE_CLE_GOOGLE), phrase(a));
  // The account's key entered on a device that held none.
  b.coffre->effacer_coffre(ENTREE_CLE_GOOGLE);
  EXPECT_TRUE(verifier(b, &a));
  EXPECT_EQ(b.coffre->lire_coffre(ENTREE_CLE_GOOGLE), phrase(a));
}

TEST(VerificationCle, PanneDeDrive) {
  FauxGoogle faux;
  BancGoogle b(faux);
  b.connecter(faux);
  faux.injecter({.methode = "GET", .chemin = "/drive/v3/files", .statut = 500});
  EXPECT_EQ(code_de(b, verifier(b)), "serveur");
  // The listing failure served only once, so this second check gets past the listing and fails on
  // writing the witness. The vault is written after that step, hence no key on either side.
  faux.injecter({.methode = "POST",
                 .chemin = "/upload/drive/v3/files",
                 .statut = 429,
                 .corps = R"({"error":{"errors":[{"reason":"rateLimitExceeded"}],"status":"RESOURCE_EXHAUSTED"}})"});
  EXPECT_EQ(code_de(b, verifier(b)), "trop_de_demandes");
  EXPECT_FALSE(b.coffre->lire_coffre(ENTREE_CLE_GOOGLE));
  EXPECT_TRUE(faux.fichiers().empty());
}

}  // namespace
}  // namespace zarn::google
