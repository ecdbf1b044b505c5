#include "serveur/compte/cle.hpp"

#include <gtest/gtest.h>

#include "noyau/synchro/cle.hpp"
#include "serveur/communs/qr_cle.hpp"
#include "serveur/compte/tests/banc_compte.hpp"

namespace zarn::compte {
namespace {

using http::Methode;
using test::BancCompte;
using test::FauxNuage;

const std::string PHRASE =
    "monument dépenser féroce entasser comédie ferveur optique sonnette codifier discuter dioxyde nerveux";
// The same words with their accents decomposed and blanks of every kind between them.
const std::string PHRASE_TAPEE =
    "  monument\tde\xCC\x81penser\n fe\xCC\x81roce entasser come\xCC\x81"
    "die   ferveur optique sonnette codifier discuter dioxyde nerveux ";

TEST(CleCompte, EntreeEtLecture) {
  // The words as the key writes them again (the list's own form: decomposed accents).
  const std::string ecrite = synchro::phrase_de_cle(synchro::lire_phrase_secours(PHRASE).value());
  FauxNuage nuage;
  BancCompte b(nuage);
  auto sans = b.appeler(Methode::Get, "/api/compte/cle");
  EXPECT_EQ(sans.statut, 404);
  EXPECT_NE(sans.corps.find("\"introuvable\""), std::string::npos);

  b.etat->infos.erreur = "hors_ligne";
  auto s = b.statut(Methode::Post, "/api/compte/cle", json::ecrire(json::Json{{"phrase", PHRASE_TAPEE}}));
  EXPECT_EQ(s["cle_presente"], true);
  EXPECT_EQ(s["erreur"], nullptr);
  EXPECT_EQ(b.coffre->lire_coffre(ENTREE_CLE), ecrite);
  EXPECT_TRUE(b.etat->reveil.prendre());

  auto lue = b.appeler(Methode::Get, "/api/compte/cle");
  ASSERT_EQ(lue.statut, 200);
  EXPECT_EQ(*lue.entete("cache-control"), "no-store");
  const auto j = json::lire(lue.corps).value();
  EXPECT_EQ(j["phrase"], ecrite);
  const std::string svg = j["qr_svg"];
  EXPECT_TRUE(svg.starts_with("<?xml")) << svg.substr(0, 80);
  EXPECT_TRUE(svg.ends_with("</svg>"));
  EXPECT_EQ(lue.corps.find("zarn-cle"), std::string::npos);  // the QR text is drawn, not written
  EXPECT_EQ(b.appeler(Methode::Get, "/api/compte/cle").corps, lue.corps);
  EXPECT_LT(lue.corps.find("\"phrase\""), lue.corps.find("\"qr_svg\""));

  // The same key again: the vault as it was, the error cleared again.
  b.etat->infos.erreur = "serveur";
  s = b.statut(Methode::Post, "/api/compte/cle", json::ecrire(json::Json{{"phrase", PHRASE}}));
  EXPECT_EQ(s["erreur"], nullptr);
  EXPECT_EQ(b.coffre->lire_coffre(ENTREE_CLE), ecrite);
}

TEST(CleCompte, PhrasesRefusees) {
  const auto cle = synchro::lire_phrase_secours(PHRASE).value();
  const std::string mots11 = PHRASE.substr(0, PHRASE.rfind(' '));
  // The QR text form, 11 and 13 words, list words with a wrong checksum, nothing.
  for (const std::string& texte :
       {texte_qr_cle(cle), mots11, PHRASE + " nerveux", mots11 + " abaisser", std::string(" ")}) {
    FauxNuage nuage;
    BancCompte b(nuage);
    b.coffre->ecrire_coffre(ENTREE_CLE, "ancienne");
    b.etat->infos.erreur = "cle_absente";
    auto s = b.statut(Methode::Post, "/api/compte/cle", json::ecrire(json::Json{{"phrase", texte}}));
    EXPECT_EQ(s["erreur"], "phrase_invalide") << texte;
    EXPECT_EQ(b.coffre->lire_coffre(ENTREE_CLE), "ancienne") << texte;
    EXPECT_FALSE(b.etat->reveil.prendre());
    // The refusal was that attempt's answer: the state still says what to do.
    EXPECT_EQ(b.statut(Methode::Get, "/api/compte")["erreur"], "cle_absente") << texte;
  }
}

TEST(CleCompte, CoffreQuiRefuseEtCleIlisible) {
  FauxNuage nuage;
  BancCompte b(nuage);
  b.coffre->refuser_ecritures(true);
  auto s = b.statut(Methode::Post, "/api/compte/cle", json::ecrire(json::Json{{"phrase", PHRASE}}));
  EXPECT_EQ(s["erreur"], "coffre");
  EXPECT_EQ(s["cle_presente"], false);
  b.coffre->refuser_ecritures(false);
  b.coffre->ecrire_coffre(ENTREE_CLE, "pas une phrase");
  EXPECT_EQ(b.appeler(Methode::Get, "/api/compte/cle").statut, 404);
  EXPECT_EQ(b.appeler(Methode::Post, "/api/compte/cle", R"({"mots":"x"})").statut, 422);
}

TEST(QrCle, TexteEtImage) {
  const auto cle = synchro::lire_phrase_secours(PHRASE).value();
  const std::string texte = texte_qr_cle(cle);
  EXPECT_EQ(texte, "zarn-cle:1:nohdlSrTYsrrTv40qOkb0g");
  const std::string svg = qr_cle_svg(texte).value();
  // 33 bytes at level M need version 3 (29 modules): 37 with the quiet zone, 8 px each.
  EXPECT_NE(svg.find("width=\"296\" height=\"296\" viewBox=\"0 0 296 296\""), std::string::npos) << svg.substr(0, 200);
  EXPECT_NE(svg.find("shape-rendering=\"crispEdges\""), std::string::npos);
  EXPECT_NE(svg.find("fill=\"#ffffff\""), std::string::npos);
  // The top-left finder starts at the quiet zone's edge.
  EXPECT_NE(svg.find("d=\"M32 32h8v8h-8z"), std::string::npos);
}

}  // namespace
}  // namespace zarn::compte
