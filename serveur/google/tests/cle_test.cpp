#include "serveur/google/cle.hpp"

#include <gtest/gtest.h>

#include "noyau/secret.hpp"
#include "noyau/synchro/scellement.hpp"
#include "serveur/google/tests/banc_google.hpp"

namespace zarn::google {
namespace {

using http::Methode;
using test::BancGoogle;
using test::FauxGoogle;

const std::string PHRASE =
    "monument dépenser féroce entasser comédie ferveur optique sonnette codifier discuter dioxyde nerveux";
const std::string QR = "zarn-cle:1:nohdlSrTYsrrTv40qOkb0g";

std::string ecrite() { return synchro::phrase_de_cle(synchro::lire_phrase_secours(PHRASE).value()); }
std::string corps(const std::string& phrase) { return json::ecrire(json::Json{{"phrase", phrase}}); }

TEST(CleGoogle, TextesLus) {
  struct Cas {
    std::string texte;
    bool lu;
  };
  const std::string mots11 = PHRASE.substr(0, PHRASE.rfind(' '));
  for (const auto& c : std::vector<Cas>{
           {PHRASE, true},
           {"  monument\tde\xCC\x81penser\n fe\xCC\x81roce entasser  comédie ferveur optique sonnette codifier "
            "discuter dioxyde nerveux\n",
            true},
           {QR, true},
           {"  " + QR + " \n", true},
           {QR + "=", false},
           {QR + "==", false},
           {"zarn-cle:2:nohdlSrTYsrrTv40qOkb0g", false},
           {"ZARN-CLE:1:nohdlSrTYsrrTv40qOkb0g", false},
           {"zarn-cle:1:nohdlSrTYsrrTv40qOkb0", false},     // 15 bytes and stray bits
           {"zarn-cle:1:nohdlSrTYsrrTv40qOkb0gAA", false},  // 18 bytes
           {"zarn-cle:1:nohdlSrTYsrrTv40qOkb0g+/", false},  // standard alphabet
           {"zarn-cle:1:nohdlSrTYsr Tv40qOkb0g", false},
           {mots11, false},
           {PHRASE + " nerveux", false},
           {mots11 + " abaisser", false},
           {"", false},
       }) {
    const auto cle = cle_depuis_texte(c.texte);
    EXPECT_EQ(cle.has_value(), c.lu) << c.texte;
    if (cle) {
      EXPECT_EQ(synchro::phrase_de_cle(*cle), ecrite()) << c.texte;
    }
  }
}

TEST(CleGoogle, EntreeHorsConnexionEtLecture) {
  FauxGoogle faux;
  BancGoogle b(faux);
  auto sans = b.appeler(Methode::Get, "/api/google/cle");
  EXPECT_EQ(sans.statut, 404);
  EXPECT_NE(sans.corps.find("\"introuvable\""), std::string::npos);

  // Signed out, nothing can be checked: the key is stored as its words, whatever form it came in.
  b.etat->donnees.erreur = "serveur";
  auto s = b.statut(Methode::Post, "/api/google/cle", corps("\n" + QR + "  "));
  EXPECT_EQ(s["erreur"], nullptr);
  EXPECT_EQ(b.coffre->lire_coffre(ENTREE_CLE_GOOGLE), ecrite());
  EXPECT_TRUE(faux.requetes().empty());

  auto lue = b.appeler(Methode::Get, "/api/google/cle");
  ASSERT_EQ(lue.statut, 200);
  EXPECT_EQ(*lue.entete("cache-control"), "no-store");
  const auto j = json::lire(lue.corps).value();
  EXPECT_EQ(j["phrase"], ecrite());
  EXPECT_EQ(j["qr_svg"], qr_cle_svg(QR).value());
  EXPECT_LT(lue.corps.find("\"phrase\""), lue.corps.find("\"qr_svg\""));
  EXPECT_EQ(b.appeler(Methode::Get, "/api/google/cle").corps, lue.corps);
}

TEST(CleGoogle, EntreesRefusees) {
  FauxGoogle faux;
  BancGoogle b(faux);
  b.connecter(faux);
  b.coffre->ecrire_coffre(ENTREE_CLE_GOOGLE, "ancienne");
  b.etat->donnees.erreur = "cle_absente";
  for (const std::string& texte : {QR + "=", PHRASE + " nerveux", std::string(" ")}) {
    EXPECT_EQ(b.statut(Methode::Post, "/api/google/cle", corps(texte))["erreur"], "phrase_invalide") << texte;
    EXPECT_EQ(b.coffre->lire_coffre(ENTREE_CLE_GOOGLE), "ancienne");
    // The refusal was that attempt's answer: the state still says what to do.
    EXPECT_EQ(b.statut(Methode::Get, "/api/google")["erreur"], "cle_absente") << texte;
  }
  EXPECT_FALSE(b.etat->reveil.prendre());
  EXPECT_TRUE(faux.requetes().empty());
  EXPECT_EQ(b.appeler(Methode::Post, "/api/google/cle", R"({"mots":"x"})").statut, 422);
  // A stored text that is no phrase reads as no key.
  EXPECT_EQ(b.appeler(Methode::Get, "/api/google/cle").statut, 404);
}

TEST(CleGoogle, VerifieeContreLeTemoinAvantLeCoffre) {
  FauxGoogle faux;
  const auto compte = synchro::nouvelle_cle_compte().value();
  faux.deposer("zarn-temoin", json::Json::object(),
               synchro::sceller_paquet(compte.donnees, synchro::TEMOIN_PHRASE, synchro::TEMOIN_ROLE).value());
  BancGoogle b(faux);
  b.connecter(faux);
  b.coffre->ecrire_coffre(ENTREE_CLE_GOOGLE, synchro::phrase_de_cle(compte));
  // A valid phrase of another key: refused in the answer, the key held here and the state stay.
  b.etat->donnees.erreur = "cle_absente";
  auto s = b.statut(Methode::Post, "/api/google/cle", corps(PHRASE));
  EXPECT_EQ(s["erreur"], "cle_differente");
  EXPECT_EQ(b.statut(Methode::Get, "/api/google")["erreur"], "cle_absente");
  EXPECT_EQ(b.coffre->lire_coffre(ENTREE_CLE_GOOGLE), synchro::phrase_de_cle(compte));
  EXPECT_FALSE(b.etat->reveil.prendre());
  // The account's key as its QR text: stored as its words, the sync started.
  s = b.statut(Methode::Post, "/api/google/cle", corps(texte_qr_cle(compte)));
  EXPECT_EQ(s["erreur"], nullptr);
  EXPECT_EQ(b.coffre->lire_coffre(ENTREE_CLE_GOOGLE), synchro::phrase_de_cle(compte));
  EXPECT_TRUE(b.etat->reveil.prendre());
}

TEST(CleGoogle, EntreeSurDossierVideEtPannes) {
  FauxGoogle faux;
  BancGoogle b(faux);
  b.connecter(faux);
  // Offline: nothing stored, the author can try again.
  faux.injecter({.methode = "POST", .chemin = "/token", .fermer = true});
  EXPECT_EQ(b.statut(Methode::Post, "/api/google/cle", corps(PHRASE))["erreur"], "hors_ligne");
  EXPECT_FALSE(b.coffre->lire_coffre(ENTREE_CLE_GOOGLE));
  // The vault refuses: the witness written stays, the code says why.
  b.coffre->refuser_ecritures(true);
  EXPECT_EQ(b.statut(Methode::Post, "/api/google/cle", corps(PHRASE))["erreur"], "coffre");
  b.coffre->refuser_ecritures(false);
  // An empty folder takes the entered key as the account's.
  EXPECT_EQ(b.statut(Methode::Post, "/api/google/cle", corps(PHRASE))["erreur"], nullptr);
  EXPECT_EQ(b.coffre->lire_coffre(ENTREE_CLE_GOOGLE), ecrite());
  ASSERT_EQ(faux.fichiers().size(), 1u);
  EXPECT_TRUE(synchro::verifier_temoin(synchro::lire_phrase_secours(PHRASE).value(), faux.fichiers()[0].contenu));

  // Signed out with a vault that refuses.
  BancGoogle sans(faux);
  sans.coffre->refuser_ecritures(true);
  EXPECT_EQ(sans.statut(Methode::Post, "/api/google/cle", corps(PHRASE))["erreur"], "coffre");
}

}  // namespace
}  // namespace zarn::google
