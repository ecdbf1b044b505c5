// The filing choice as read from a request and as written, and the sheet found or created by
// name on a real database.
#include "serveur/communs/rangement.hpp"

#include <gtest/gtest.h>

#include "serveur/personnages/tests/histoire_outils.hpp"

using namespace zarn;
using test::lire_json;

namespace {

// Accepted forms, and what they read as (written back in the object form).
TEST(LireRangement, FormesAcceptees) {
  const struct {
    const char* corps;
    const char* lu;
  } cas[] = {
      {R"({"vers":"fiche","fiche_id":7})", R"({"vers":"fiche","fiche_id":7})"},
      {R"({"fiche_id":7,"vers":"fiche"})", R"({"vers":"fiche","fiche_id":7})"},
      {R"({"vers":"fiche","fiche_id":-3,"nom":"ignoré"})", R"({"vers":"fiche","fiche_id":-3})"},
      {R"({"vers":"nouvelle_fiche","genre":"univers","nom":" Port "})",
       R"({"vers":"nouvelle_fiche","genre":"univers","nom":" Port "})"},
      {R"({"vers":"nouvelle_fiche","genre":{"personnage":null},"nom":"Rin"})",
       R"({"vers":"nouvelle_fiche","genre":"personnage","nom":"Rin"})"},
      {R"({"vers":"reserve"})", R"({"vers":"reserve"})"},
      {R"({"vers":"ecarter","fiche_id":"peu importe"})", R"({"vers":"ecarter"})"},
      {R"(["ecarter"])", R"({"vers":"ecarter"})"},
      {R"(["fiche",7])", R"({"vers":"fiche","fiche_id":7})"},
      {R"(["nouvelle_fiche",{"univers":null},"Ville"])",
       R"({"vers":"nouvelle_fiche","genre":"univers","nom":"Ville"})"},
      // An empty object in place of null.
      {R"({"vers":"nouvelle_fiche","genre":{"univers":{}},"nom":"Ville"})",
       R"({"vers":"nouvelle_fiche","genre":"univers","nom":"Ville"})"},
  };
  for (const auto& c : cas) {
    auto r = lire_rangement(lire_json(c.corps));
    ASSERT_TRUE(r.has_value()) << c.corps << " : " << r.error();
    EXPECT_EQ(texte_json(*r), c.lu) << c.corps;
    EXPECT_EQ(json::ecrire(json::JsonOrdonne(*r)), c.lu) << c.corps;  // the recap's value form
  }
}

TEST(LireRangement, FormesRefusees) {
  for (const char* corps : {
           R"({"vers":"Reserve"})",                                     // tags are exact
           R"({"vers":"fiche"})",                                       // fiche_id missing
           R"({"vers":"fiche","fiche_id":"7"})",                        // a text is no id
           R"({"vers":"fiche","fiche_id":7.5})",                        // nor a fraction
           R"({"vers":"fiche","fiche_id":9223372036854775808})",        // beyond the signed range
           R"({"vers":"nouvelle_fiche","genre":"lieu","nom":"Port"})",  // unknown genre
           R"({"vers":"nouvelle_fiche","genre":"Univers","nom":"Port"})",
           R"({"vers":"nouvelle_fiche","genre":{"univers":1},"nom":"Port"})",
           R"({"vers":"nouvelle_fiche","genre":{"univers":{"a":null}},"nom":"Port"})",
           R"({"vers":"nouvelle_fiche","genre":{"univers":[]},"nom":"Port"})",
           R"({"vers":"nouvelle_fiche","genre":{"univers":null,"personnage":null},"nom":"Port"})",
           R"({"vers":"nouvelle_fiche","nom":"Port"})",
           R"({"vers":"nouvelle_fiche","genre":"univers"})",
           R"({"vers":"nouvelle_fiche","genre":"univers","nom":null})",
           R"({"fiche_id":7})",  // no tag
           R"({"vers":null})",
           R"("ecarter")",  // a bare tag is not the record
           R"([])",
           R"([7,"fiche"])",
           R"(["reserve",1])",
           R"(["fiche",7,8])",
           R"(["inconnu"])",
           R"(null)",
       }) {
    auto r = lire_rangement(lire_json(corps));
    EXPECT_FALSE(r.has_value()) << corps;
  }
}

// As a request body is read: a member of the chosen variant given twice is refused, a member of
// another variant is skipped however often it comes.
TEST(LireRangement, MembreEnDouble) {
  const struct {
    const char* corps;
    const char* lu;  // nullptr: refused with that reason
    const char* refus;
  } cas[] = {
      {R"({"vers":"reserve","vers":"ecarter"})", nullptr, "champ « vers » en double"},
      {R"({"vers":"fiche","fiche_id":1,"fiche_id":1})", nullptr, "champ « fiche_id » en double"},
      {R"({"vers":"reserve","fiche_id":1,"fiche_id":2})", R"({"vers":"reserve"})", nullptr},
  };
  for (const auto& c : cas) {
    auto j = json::lire(c.corps, json::Doublons::Marquer);
    ASSERT_TRUE(j) << c.corps;
    auto r = lire_rangement(*j);
    if (c.lu) {
      ASSERT_TRUE(r.has_value()) << c.corps << " : " << r.error();
      EXPECT_EQ(texte_json(*r), c.lu);
    } else {
      ASSERT_FALSE(r.has_value()) << c.corps;
      EXPECT_EQ(r.error(), c.refus);
    }
  }
}

struct FicheParNom : test::BaseHistoire {
  std::int64_t m = manga("Essai");
  std::int64_t autre = manga("Autre");
  std::int64_t nombre_fiches() const { return entier("SELECT count(*) FROM fiche"); }
};

// Each case on a manga holding a character "Élan", a world sheet "Port" and, in another manga,
// a character "Rin".
TEST(FicheParNomTest, TrouveOuCree) {
  const struct {
    GenreFiche genre;
    const char* nom;
    const char* attendu;  // the name of the sheet given back
    bool cree;
  } cas[] = {
      {GenreFiche::Personnage, "Élan", "Élan", false},
      {GenreFiche::Personnage, "  éLAN \n", "Élan", false},  // case and spaces around
      {GenreFiche::Personnage, "Elan", "Elan", true},        // a missing accent is another name
      {GenreFiche::Personnage, "É lan", "É lan", true},      // inner spaces stay
      {GenreFiche::Personnage, "Port", "Port", true},        // a world sheet is no character
      {GenreFiche::Univers, " PORT ", "Port", false},
      {GenreFiche::Personnage, "Rin", "Rin", true},  // another manga's sheet is not looked at
  };
  for (const auto& c : cas) {
    FicheParNom b;
    const auto elan = b.fiche(b.m, "Élan");
    const auto port = b.fiche(b.m, "Port", "univers");
    b.fiche(b.autre, "Rin");
    auto f = b.faire([&](Connexion& cx) { return fiche_par_nom(cx, b.m, c.genre, c.nom); });
    ASSERT_TRUE(f.has_value()) << c.nom << " : " << debug_erreur(f.error());
    EXPECT_EQ(f->nom, c.attendu) << c.nom;
    EXPECT_EQ(f->genre, c.genre) << c.nom;
    EXPECT_EQ(f->manga_id, b.m) << c.nom;
    EXPECT_EQ(b.nombre_fiches(), c.cree ? 4 : 3) << c.nom;
    if (!c.cree) {
      EXPECT_TRUE(f->id == elan || f->id == port) << c.nom;
    }
  }
}

// Two sheets that lower-case alike: the first in byte order of the stored names wins.
TEST(FicheParNomTest, PremiereDansLOrdreDesNoms) {
  FicheParNom b;
  b.fiche(b.m, "kai");
  const auto majuscules = b.fiche(b.m, "KAI");
  b.fiche(b.m, "Kai");
  auto f = b.faire([&](Connexion& c) { return fiche_par_nom(c, b.m, GenreFiche::Personnage, "kAi"); });
  ASSERT_TRUE(f.has_value());
  EXPECT_EQ(f->id, majuscules);
}

TEST(FicheParNomTest, Refus) {
  FicheParNom b;
  auto vide = b.faire([&](Connexion& c) { return fiche_par_nom(c, b.m, GenreFiche::Personnage, " \t\u00a0"); });
  EXPECT_EQ(vide.error(), Erreur::refuse("Le nom de la fiche est vide."));
  auto absent = b.faire([&](Connexion& c) { return fiche_par_nom(c, 999, GenreFiche::Personnage, "Rin"); });
  EXPECT_EQ(absent.error(), Erreur::introuvable());
  EXPECT_EQ(b.nombre_fiches(), 0);
}

}  // namespace
