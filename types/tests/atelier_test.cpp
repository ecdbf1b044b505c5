// The workshop's place of an idea: its JSON forms, the keyword classifier and the reading of the
// coach's keyword.
#include "types/atelier.hpp"

#include <gtest/gtest.h>

namespace zarn {
namespace {

using P = PlaceAtelier;

TEST(ReplierAccents, MinusculesEtAccents) {
  const std::vector<std::pair<std::string, std::string>> cas{
      {"ÉCOLE", "ecole"},
      {"Ça Àà Ââ Ää Ãã", "ca aa aa aa aa"},
      {"Ñandú Ôtez Ümlaut Ïle", "nandu otez umlaut ile"},
      {"Straße STRAẞE", "strase strase"},
      {"l’épée", "l'epee"},
      {"å æ ð ø ý þ ÿ œ Œ", "å æ ð ø ý þ ÿ œ œ"},
      {"«¿¡»", "«¿¡»"},      // U+0080..U+00BF stay as they are
      {"İ", "i\u0307"},      // the full mapping may give two characters
      {"ΣΟΦΙΑΣ", "σοφιασ"},  // each character by itself: no final sigma
      {"", ""},
  };
  for (const auto& [texte, attendu] : cas) EXPECT_EQ(replier_accents(texte), attendu) << texte;
}

TEST(ProposerRangement, TableDesCas) {
  const std::vector<IdNom> personnages{{3, "Al"},        {5, "Nora Kel"},  {8, "Ik Sol"},
                                       {9, "Anne-Lise"}, {11, " Éloïse "}, {12, "   "}};
  const std::vector<IdNom> scenes{{39, "Le ru"}, {40, "Le lac"}, {41, "La forge du port"}, {42, "Forge"}};
  struct Cas {
    const char* idee;
    std::optional<PropositionRangement> attendu;
  };
  auto r = [](P p, std::string indice) {
    return std::optional(PropositionRangement{std::move(p), std::move(indice), false});
  };
  const P sym = P::sans_cible(VersPlace::Symbole), monde = P::sans_cible(VersPlace::Monde);
  const std::vector<Cas> cas{
      // Characters: a short one-word name matches only as a whole word.
      {"Al part", r(P::vers_id(VersPlace::Personnage, 3), "Al")},
      {"Albert part", std::nullopt},
      {"nora revient", r(P::vers_id(VersPlace::Personnage, 5), "Nora Kel")},
      {"ik revient", std::nullopt},
      {"ik sol revient", r(P::vers_id(VersPlace::Personnage, 8), "Ik Sol")},
      {"sol ik revient", std::nullopt},
      {"anne lise arrive", std::nullopt},                                                // a hyphen never matches
      {"eloise a peur", r(P::vers_id(VersPlace::Personnage, 11), " Éloïse ")},           // name as stored
      {"Nora trouve un talisman", r(P::vers_id(VersPlace::Personnage, 5), "Nora Kel")},  // before keywords
      // Scenes: every long title word, in any order; the first scene in story order.
      {"au port, la forge brûle", r(P::vers_id(VersPlace::Scene, 41), "La forge du port")},
      {"la forge seule", r(P::vers_id(VersPlace::Scene, 42), "Forge")},
      {"le ru", std::nullopt},  // a title of short words never matches
      {"le lac gelé", r(P::vers_id(VersPlace::Scene, 40), "Le lac")},
      // Symbols come before steps, steps before the world; prefixes catch longer words.
      {"son objectif", r(sym, "objectif")},
      {"deux PENDENTIFS", r(sym, "pendentifs")},
      {"il a peur et il veut", r(P::vers_etape("etapes.faiblesse"), "peur")},
      {"il veut fuir", r(P::vers_etape("etapes.desir"), "veut")},
      {"un rêve", r(P::vers_etape("etapes.desir"), "reve")},
      {"le réveil", std::nullopt},
      {"le plan", r(P::vers_etape("etapes.plan"), "plan")},
      {"les plans", r(P::vers_etape("etapes.plan"), "plans")},
      {"une planète", r(monde, "planete")},
      {"le lieutenant", r(monde, "lieutenant")},
      {"secrètement", r(P::vers_etape("etapes.revelation"), "secretement")},
      {"l'ennemi", r(P::vers_etape("etapes.adversaire"), "ennemi")},
      {"DER KAMPF", r(P::vers_etape("etapes.combat"), "kampf")},
      {"épilogue", r(P::vers_etape("etapes.equilibre"), "epilogue")},
      {"ÉCOLE", r(monde, "ecole")},
      {"GROẞE", std::nullopt},  // folds to "grose"
      {"!!! ...", std::nullopt},
      // Words: a byte that is not UTF-8 separates them, digits and other scripts belong to them.
      {"nora\xFFrevient", r(P::vers_id(VersPlace::Personnage, 5), "Nora Kel")},
      {"ÉLOÏSE2 part", std::nullopt},
      {"σοφια FORGE, forge", r(P::vers_id(VersPlace::Scene, 42), "Forge")},
      {"PORT du port: la Forge", r(P::vers_id(VersPlace::Scene, 41), "La forge du port")},
      {"", std::nullopt},
  };
  const ClasseurRangement classeur(personnages, scenes);
  for (const auto& c : cas) {
    EXPECT_EQ(classeur.proposer(c.idee), c.attendu) << c.idee;
    EXPECT_EQ(proposer_rangement(c.idee, personnages, scenes), c.attendu) << c.idee;
  }
  // A long idea (its words sorted for the title search) is filed as its short form is.
  std::string remplissage;
  for (int k = 0; k < 60; ++k) remplissage += "zq" + std::to_string(k) + " ";
  for (const auto& c : cas) EXPECT_EQ(classeur.proposer(remplissage + c.idee), c.attendu) << "long : " << c.idee;
}

TEST(ProposerRangement, PremierDansLOrdreDonne) {
  // Two characters share a first word: the lower sheet id wins, wherever the idea names it.
  const std::vector<IdNom> personnages{{2, "Rin Aki"}, {7, "Rin"}};
  EXPECT_EQ(proposer_rangement("voilà Rin", personnages, {})->place, P::vers_id(VersPlace::Personnage, 2));
  const std::vector<IdNom> courts{{2, "Ka Ro"}, {7, "Ka"}};
  EXPECT_EQ(proposer_rangement("ka puis ka ro", courts, {})->place, P::vers_id(VersPlace::Personnage, 2));
  EXPECT_EQ(proposer_rangement("ka seul", courts, {})->place, P::vers_id(VersPlace::Personnage, 7));
  const std::vector<IdNom> scenes{{9, "Port nuit"}, {4, "Port"}};
  EXPECT_EQ(proposer_rangement("le port de nuit", {}, scenes)->place, P::vers_id(VersPlace::Scene, 9));
}

TEST(LireReponseRangement, PremiereLigneUtile) {
  std::vector<IdNom> personnages{{4, "Éloïse"}};
  for (int i = 0; i < 80; ++i) personnages.emplace_back(100 + i, "P" + std::to_string(i));
  const std::vector<IdNom> scenes{{7, "La Forge"}, {8, "la forge"}};
  struct Cas {
    const char* reponse;
    std::optional<P> attendu;
  };
  const std::vector<Cas> cas{
      {"monde", P::sans_cible(VersPlace::Monde)},
      {"Monde.", P::sans_cible(VersPlace::Monde)},
      {"\"monde\"", P::sans_cible(VersPlace::Monde)},
      {"```\nsymbole\n```", P::sans_cible(VersPlace::Symbole)},
      {"  \r\n\n Étapes.Désir \nmonde", P::vers_etape("etapes.desir")},
      {"etapes.plan.", P::vers_etape("etapes.plan")},
      {"etapes.intrigue", std::nullopt},
      {"personnage: eloise", P::vers_id(VersPlace::Personnage, 4)},
      {"Personnage : Éloï", std::nullopt},
      {"personnage:P69", P::vers_id(VersPlace::Personnage, 169)},  // beyond the 60 shown
      {"scene: LA FORGE", P::vers_id(VersPlace::Scene, 7)},
      {"scene: \"La Forge\"", std::nullopt},  // only the closing quote goes
      {"scène:la forge", P::vers_id(VersPlace::Scene, 7)},
      {"boite", std::nullopt},
      // A model that answers one object anyway: its first text member is the answer.
      {"{\"place\":\"monde\"}", P::sans_cible(VersPlace::Monde)},
      {"{\"n\":1,\"place\":\"personnage: eloise\",\"x\":\"monde\"}", P::vers_id(VersPlace::Personnage, 4)},
      {"{\"place\":{\"monde\":1}}", std::nullopt},
      {"{\"place\":\"monde\"} puis", std::nullopt},
      {"", std::nullopt},
      {" \n . \n", std::nullopt},
  };
  for (const auto& c : cas) EXPECT_EQ(lire_reponse_rangement(c.reponse, personnages, scenes), c.attendu) << c.reponse;
}

TEST(PlaceAtelierJson, LectureEtEcriture) {
  struct Cas {
    const char* json;
    std::optional<P> attendu;  // with ok
    bool ok;
  };
  const std::vector<Cas> cas{
      {R"({"vers":"scene","cible":5})", P::vers_id(VersPlace::Scene, 5), true},
      {R"({"cible":5,"vers":"scene","autre":1})", P::vers_id(VersPlace::Scene, 5), true},
      {R"(["scene",5])", P::vers_id(VersPlace::Scene, 5), true},
      {R"({"vers":"monde"})", P::sans_cible(VersPlace::Monde), true},
      {R"({"vers":"monde","cible":null})", P::sans_cible(VersPlace::Monde), true},
      {R"(["symbole",null])", P::sans_cible(VersPlace::Symbole), true},
      {R"({"vers":"etape","cible":"etapes.x"})", P::vers_etape("etapes.x"), true},
      {R"({"vers":"fiche","cible":-3})", P::vers_id(VersPlace::Fiche, -3), true},
      {"null", std::nullopt, true},
      {R"({"vers":"monde","cible":1})", std::nullopt, false},
      {R"({"vers":"scene"})", std::nullopt, false},
      {R"({"vers":"scene","cible":"5"})", std::nullopt, false},
      {R"({"vers":"scene","cible":1.5})", std::nullopt, false},
      {R"({"vers":"scene","cible":9223372036854775808})", std::nullopt, false},
      {R"({"vers":"etape","cible":3})", std::nullopt, false},
      {R"({"cible":3})", std::nullopt, false},
      {R"(["monde"])", std::nullopt, false},
      {R"(["scene",1,2])", std::nullopt, false},
      {R"("monde")", std::nullopt, false},
  };
  for (const auto& c : cas) {
    auto lu = place_atelier_depuis_json(*json::lire(c.json));
    ASSERT_EQ(lu.has_value(), c.ok) << c.json;
    if (c.ok) {
      EXPECT_EQ(*lu, c.attendu) << c.json;
    }
  }
  auto inconnue = place_atelier_depuis_json(*json::lire(R"({"vers":"lieu"})"));
  ASSERT_FALSE(inconnue);
  EXPECT_NE(inconnue.error().find("etape, personnage, symbole, scene, monde, fiche"), std::string::npos)
      << inconnue.error();

  EXPECT_EQ(json::ecrire(json::JsonOrdonne(P::vers_id(VersPlace::Personnage, 12))),
            R"({"vers":"personnage","cible":12})");
  EXPECT_EQ(json::ecrire(json::JsonOrdonne(P::vers_etape("etapes.desir"))),
            R"({"vers":"etape","cible":"etapes.desir"})");
  EXPECT_EQ(json::ecrire(json::JsonOrdonne(PropositionRangement{P::sans_cible(VersPlace::Monde), "", true})),
            R"({"place":{"vers":"monde"},"indice":"","par_l_ia":true})");
}

}  // namespace
}  // namespace zarn
