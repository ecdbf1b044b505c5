/*
 * Checks how a typed phrase and the current route become a ranked list of commands. The small
 * steps come first (normalising text, finding a word, mapping a route to a screen), then the
 * ranking built for whole phrases. Most expected values come from one JSON document that
 * vecteurs() loads and the tests share; the last tests keep their cases inline.
 */
#include <gtest/gtest.h>

#include "types/commandes/ecrans.hpp"
#include "types/commandes/forme.hpp"
#include "types/commandes/suggestion.hpp"
#include "types/json.hpp"
#include "types/tests/fichiers_test.hpp"

namespace zarn {
namespace {

// One file of cases shared with the front end's suggestion, so both stay the same.
const json::Json& vecteurs() {
  // Parsed once, on the first call. If the lambda throws, the static stays uninitialised and the
  // next test to call this tries again.
  static const json::Json doc = [] {
    auto lu = json::lire(test::lire_fichier_test("vecteurs_suggestion.json"));
    if (!lu) throw std::runtime_error(lu.error());
    return *lu;
  }();
  return doc;
}

TEST(FormeCommande, Normaliser) {
  // An empty list would let the loop pass without checking anything.
  ASSERT_FALSE(vecteurs()["normaliser_commande"].empty());
  for (const auto& cas : vecteurs()["normaliser_commande"]) {
    EXPECT_EQ(normaliser_commande(cas["texte"].get<std::string>()), cas["attendu"].get<std::string>()) << cas["texte"];
  }
}

TEST(FormeCommande, OctetsInvalidesCommeDeLaPonctuation) {
  // The stray 0xff separates two words as a space would, while the cut-off 0xc3 at the end leaves
  // no trailing space.
  EXPECT_EQ(normaliser_commande("mau\xff"
                                "vais\xc3"),
            "mau vais");
}

TEST(FormeCommande, ContientMot) {
  ASSERT_FALSE(vecteurs()["contient_mot"].empty());
  for (const auto& cas : vecteurs()["contient_mot"]) {
    EXPECT_EQ(contient_mot(cas["mot"].get<std::string>(), cas["texte"].get<std::string>()), cas["attendu"].get<bool>())
        << cas["mot"] << " dans " << cas["texte"];
  }
}

TEST(FormeCommande, EcranDepuisRoute) {
  ASSERT_FALSE(vecteurs()["ecran_depuis_route"].empty());
  for (const auto& cas : vecteurs()["ecran_depuis_route"]) {
    const auto ecran = ecran_depuis_route(cas["route"].get<std::string>());
    if (cas["attendu"].is_null()) {
      EXPECT_FALSE(ecran.has_value()) << cas["route"];
    } else {
      // ASSERT, not EXPECT: the optional is dereferenced just below.
      ASSERT_TRUE(ecran.has_value()) << cas["route"];
      EXPECT_EQ(static_cast<int>(*ecran), cas["attendu"].get<int>()) << cas["route"];
    }
  }
}

TEST(Suggestion, CasPartages) {
  ASSERT_FALSE(vecteurs()["suggestion"].empty());
  for (const auto& cas : vecteurs()["suggestion"]) {
    const std::string phrase = cas["phrase"], route = cas["route"];
    const std::size_t limite = cas["limite"];
    SCOPED_TRACE(cas["cas"].get<std::string>());
    const auto refs = suggerer_commandes(phrase, route, limite);
    // No limit is passed here, so this list may be longer than attendu; only its head is compared,
    // to tie both functions to the same order.
    const auto candidats = classer_commandes(phrase, route);
    const auto& attendu = cas["attendu"];
    ASSERT_EQ(refs.size(), attendu.size());
    for (std::size_t i = 0; i < attendu.size(); ++i) {
      EXPECT_EQ(refs[i].get().nom, attendu[i]["nom"].get<std::string>()) << i;
      EXPECT_EQ(candidats[i].commande->nom, attendu[i]["nom"].get<std::string>()) << i;
      EXPECT_EQ(candidats[i].score, attendu[i]["score"].get<std::uint32_t>()) << i;
    }
  }
}

TEST(Suggestion, CandidatsTriesStablement) {
  const auto candidats = classer_commandes("Crée un personnage Rin", "#/m/1/personnages");
  ASSERT_FALSE(candidats.empty());
  for (std::size_t i = 1; i < candidats.size(); ++i) {
    const auto& a = candidats[i - 1];
    const auto& b = candidats[i];
    // Equal scores fall back on strictly rising position, so the order is total and two candidates
    // can't share both values.
    EXPECT_TRUE(a.score > b.score || (a.score == b.score && a.position < b.position)) << i;
    // The loop starts at the second candidate, but by the order just checked the first scores at
    // least as much.
    EXPECT_GT(b.score, 5u);
  }
}

TEST(Suggestion, ObjetDeLaPhrase) {
  struct Cas {
    const char* phrase;
    int objet;  // -1: none
  };
  for (const Cas& c : {Cas{"lieu", 7}, Cas{"rubrique", 15}, Cas{"retournement", 12}, Cas{"les persos", 4},
                       Cas{"pers", 4}, Cas{"kai kaito", -1}, Cas{"Crée Rin personnage scène", 4}}) {
    const auto objet = objet_de_phrase(mots_phrase(c.phrase));
    // A missing object becomes -1, so both outcomes go through one comparison.
    EXPECT_EQ(objet ? int(*objet) : -1, c.objet) << c.phrase;
  }
}

TEST(Suggestion, MotsDeLaPhrase) {
  EXPECT_EQ(mots_phrase("Crée un personnage Rin"), (std::vector<std::string>{"cree", "personnage", "rin"}));
  // Repeated words are kept, the elided article goes, and one-letter words are dropped even when
  // the letter takes two bytes, as é does.
  EXPECT_EQ(mots_phrase("l'arc l'arc x é"), (std::vector<std::string>{"arc", "arc"}));
  EXPECT_TRUE(mots_phrase("le la d l a stp").empty());
}

}  // namespace
}  // namespace zarn
