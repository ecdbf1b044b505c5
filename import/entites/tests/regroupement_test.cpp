/*
 * Checks how the candidates of an Extracteur become final entities and relations: short names
 * merged into longer ones, weak names dropped, then a kind, a confidence, a doubt, a displayed
 * name and an id for those left. Most tests build candidates by hand, to set counts and votes
 * exactly, and one goes through real registration and extraction. The grouping changes the
 * extractor it is given, so tests also read the candidates afterwards to see where a merge went.
 */
#include "import/entites/regroupement.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "import/entites/extraction.hpp"

namespace {

using namespace zarn::manuscrit;
using zarn::GenreEntite;

// What a test wants to fix about one candidate. The votes follow the order of the kinds:
// character, place, object, faction, term, power. The strong count is for uses inside a sentence,
// the weak one for uses that open it.
struct Fiche {
  std::string nom;
  std::uint32_t fortes, faibles;
  std::array<std::int32_t, NOMBRE_SORTES> votes;
  bool inscrit, capitales;
  std::string role;
  std::optional<GenreEntite> imposee;

  // By default a name is met once inside a sentence, with no vote, not declared and without a
  // role, so a case spells out just what it depends on.
  Fiche(std::string n, std::uint32_t f = 1, std::uint32_t d = 0, std::array<std::int32_t, NOMBRE_SORTES> v = {},
        bool i = false, bool c = false, std::string r = {}, std::optional<GenreEntite> s = {})
      : nom(std::move(n)), fortes(f), faibles(d), votes(v), inscrit(i), capitales(c), role(std::move(r)), imposee(s) {}
};

// A candidate as the extraction would leave it: its key folded from the name, its words, one
// written form counted as often as it was met.
std::size_t ajouter(Extracteur& ex, const Fiche& f) {
  std::string cle;
  // The cast matters: passing a negative char to tolower is undefined. Working byte by byte does
  // not fold accents, so names given to this helper have to be plain ASCII to get the key the
  // extraction would give.
  for (char c : f.nom) cle += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const std::size_t r = trouver_candidat(ex, cle, mots_du_nom(cle));
  // This reference is good until the next candidate is added, since the vector may move; tests
  // therefore hold on to the returned row.
  Candidat& c = ex.candidats[r];
  c.graphies.emplace_back(f.nom, f.fortes + f.faibles);
  c.occurrences = f.fortes;
  c.occurrences_debut = f.faibles;
  c.votes = f.votes;
  c.inscrit = f.inscrit;
  c.capitales_seules = f.capitales;
  c.role = f.role;
  c.sorte_imposee = f.imposee;
  return r;
}

// Null when no entity bears that displayed name. A merged name is not found here, even if it
// survives as an alias. The pointer is valid as long as the result it was taken from.
const Entite* trouver(const EntitesTrouvees& t, const std::string& nom) {
  for (const auto& e : t.entites)
    if (e.nom == nom) return &e;
  return nullptr;
}

TEST(RegrouperEntites, NomsCourtsFusionnesOuAmbigus) {
  {
    Extracteur ex;
    ajouter(ex, {"Jean Valmont", 4, 0, {3, 0, 0, 0, 0, 0}});
    ajouter(ex, {"Jean", 2, 1, {2, 0, 0, 0, 0, 0}});
    const auto t = regrouper_entites(ex);
    // "Jean" is a word of just one longer name, so it is merged: 4 + 2 + 1 uses make 7, and 3 + 2
    // votes make 5. Its written forms move to the longer name, which leaves its own list empty and
    // makes "Jean" an alias.
    ASSERT_EQ(t.entites.size(), 1u);
    const Entite& e = t.entites[0];
    EXPECT_EQ(e.nom, "Jean Valmont");
    EXPECT_EQ(e.occurrences, 7u);
    EXPECT_EQ(e.alias, (std::vector<std::string>{"Jean"}));
    EXPECT_EQ(ex.candidats[0].votes[0], 5);
    EXPECT_EQ(ex.candidats[1].parent, 0u);
    EXPECT_TRUE(ex.candidats[1].graphies.empty());
  }
  {
    Extracteur ex;
    ajouter(ex, {"Jean Valmont", 2});
    ajouter(ex, {"Jean Morel", 2});
    ajouter(ex, {"Jean", 3, 0, {3, 0, 0, 0, 0, 0}});
    const auto t = regrouper_entites(ex);
    ASSERT_EQ(t.entites.size(), 3u);
    // Two longer names contain "Jean", so neither gets it. It stays an entity of its own, and the
    // doubt keeps it from being kept despite its votes.
    EXPECT_EQ(trouver(t, "Jean")->doute, "alias_ambigu");
    EXPECT_FALSE(trouver(t, "Jean")->garder);
  }
  {
    // Two declared names stay apart; a found one goes to the declared longer name.
    Extracteur ex;
    ajouter(ex, {"Mira", 1, 0, {}, true});
    ajouter(ex, {"Mira Sol", 1, 0, {}, true});
    ajouter(ex, {"Sol", 3, 0, {3, 0, 0, 0, 0, 0}});
    const auto t = regrouper_entites(ex);
    EXPECT_EQ(t.entites.size(), 2u);
    EXPECT_EQ(ex.candidats[0].parent, 0u);
    EXPECT_EQ(ex.candidats[2].parent, 1u);
    EXPECT_TRUE(ex.candidats[1].inscrit);
  }
}

TEST(RegrouperEntites, GardeeOuEcartee) {
  struct Cas {
    std::string nom;
    Fiche fiche;
    std::uint32_t minuscules;  // the first word seen without a capital
    bool gardee;
  };
  // Votes for a character save a single word from the count rules. Without them, it needs a strong
  // use or three weak ones, and more uses with a capital than without: 1 + 1 against 1 passes, 2
  // against 2 does not. With weak uses alone, one lowercase sighting is enough to drop it, even at
  // 3 against 1. Two words need one strong use and ignore lowercase counts. Names always in
  // capitals are dropped unless declared.
  const std::vector<Cas> cas = {
      {"un mot, une fois", {"Bram", 1, 0}, 0, false},
      {"un mot, une fois, personnage", {"Bram", 1, 0, {3, 0, 0, 0, 0, 0}}, 0, true},
      {"un mot, trois débuts", {"Bram", 0, 3}, 0, true},
      {"un mot, deux débuts", {"Bram", 0, 2}, 0, false},
      {"un mot, trois débuts et en minuscules", {"Bram", 0, 3}, 1, false},
      {"deux mots, un début", {"Bram Stone", 0, 1}, 0, false},
      {"deux mots, une fois", {"Bram Stone", 1, 0}, 0, true},
      {"deux mots, minuscules sans effet", {"Bram Stone", 1, 1}, 9, true},
      {"un mot aussi courant sans capitale", {"Bram", 2, 0}, 2, false},
      {"un mot aussi courant, personnage", {"Bram", 2, 0, {3, 0, 0, 0, 0, 0}}, 2, true},
      {"un mot plus courant avec capitale", {"Bram", 1, 1}, 1, true},
      {"toujours en capitales", {"BRAM", 9, 9, {9, 0, 0, 0, 0, 0}, false, true}, 0, false},
      {"déclaré en capitales", {"BRAM", 1, 0, {}, true, true}, 0, true},
  };
  for (const auto& c : cas) {
    Extracteur ex;
    ajouter(ex, c.fiche);
    // Lowercase counts are stored under the folded first word, which is "bram" in all the cases.
    if (c.minuscules) ex.minuscules["bram"] = c.minuscules;
    EXPECT_EQ(regrouper_entites(ex).entites.size(), c.gardee ? 1u : 0u) << c.nom;
  }
}

TEST(RegrouperEntites, SorteConfianceEtDoute) {
  struct Cas {
    std::string nom;
    Fiche fiche;
    GenreEntite sorte;
    std::uint8_t confiance;
    std::optional<std::string> doute;
  };
  using enum GenreEntite;
  // A declared name takes its kind from the first words of its role and gets 90. A character word
  // in fifth place, or a place word in seventh, comes too late. Otherwise 4 votes or an imposed
  // kind give 85 and fewer votes 65. Under three uses, 15 is taken off and the doubt is "rare": 85
  // becomes 70, 65 becomes 50. An imposed kind still yields to 25 votes for another. With no vote,
  // the kind is a guess at 40 or 35.
  const std::vector<Cas> cas = {
      {"rôle d'une guerrière", {"Aya", 1, 0, {}, true, false, "une jeune guerriere du clan"}, Personnage, 90, {}},
      {"clan du rôle", {"Aya", 1, 0, {}, true, false, "chef du clan"}, Faction, 90, {}},
      {"mot du rôle trop loin", {"Aya", 1, 0, {}, true, false, "a b c d e f foret"}, Terme, 35, "genre_incertain"},
      {"personnage du rôle trop loin", {"Aya", 1, 0, {}, true, false, "a b c d jeune"}, Terme, 35, "genre_incertain"},
      {"sorte imposée battue", {"Aya", 3, 0, {25, 0, 0, 0, 0, 0}, false, false, "", Lieu}, Personnage, 85, {}},
      {"sorte imposée", {"Aya", 2, 0, {0, 2, 0, 0, 0, 0}, false, false, "", Objet}, Objet, 70, "rare"},
      {"fort", {"Aya", 2, 1, {0, 4, 0, 0, 0, 0}}, Lieu, 85, {}},
      {"rare", {"Aya Kon", 1, 0, {0, 0, 0, 4, 0, 0}}, Faction, 70, "rare"},
      {"votes faibles, fort", {"Aya Kon", 3, 0, {0, 0, 3, 0, 0, 0}}, Objet, 65, {}},
      {"votes faibles, rare", {"Aya Kon", 2, 0, {0, 0, 0, 0, 0, 2}}, Pouvoir, 50, "rare"},
      {"égalité: la première sorte", {"Aya Kon", 3, 0, {0, 0, 0, 3, 0, 3}}, Faction, 65, {}},
      {"sans vote, un mot fréquent", {"Aya", 0, 3}, Personnage, 40, "genre_incertain"},
      {"sans vote, deux mots", {"Aya Kon", 3, 0}, Terme, 35, "genre_incertain"},
  };
  for (const auto& c : cas) {
    Extracteur ex;
    ajouter(ex, c.fiche);
    const auto t = regrouper_entites(ex);
    ASSERT_EQ(t.entites.size(), 1u) << c.nom;
    const Entite& e = t.entites[0];
    EXPECT_EQ(e.sorte, c.sorte) << c.nom;
    EXPECT_EQ(e.confiance, c.confiance) << c.nom;
    EXPECT_EQ(e.doute, c.doute) << c.nom;
    // Both conditions count: the rare power reaches 50 but its doubt still keeps it out.
    EXPECT_EQ(e.garder, c.confiance >= 50 && !c.doute) << c.nom;
    EXPECT_EQ(e.description, c.fiche.role) << c.nom;
  }
}

TEST(RegrouperEntites, NomAliasOrdreEtIds) {
  Extracteur ex;
  const std::size_t kenji = ajouter(ex, {"KENJI", 10, 0, {5, 0, 0, 0, 0, 0}});
  compter_graphie(ex.candidats[kenji], "Kenji");
  // The new form was appended last, so this raises "Kenji" to 3 against 10 for "KENJI". The mixed
  // form must win although it is rarer.
  ex.candidats[kenji].graphies.back().second = 3;
  ex.candidats[kenji].capitales_seules = false;
  for (const char* a : {"kenji", "Zed", "A1", "A2", "A3", "A4", "A5", "A6", "A7", "A8"})
    ex.candidats[kenji].alias.insert(a);
  // These are added out of order on purpose: Cyr has 5 uses, and the three with 2 must come out by
  // name. "Ana" is not merged into "Anabel", because names are compared by whole words.
  ajouter(ex, {"Bo", 2, 0, {0, 4, 0, 0, 0, 0}});
  ajouter(ex, {"Anabel", 2, 0, {0, 4, 0, 0, 0, 0}});
  ajouter(ex, {"Ana", 2, 0, {0, 4, 0, 0, 0, 0}});
  ajouter(ex, {"Cyr", 5, 0, {0, 4, 0, 0, 0, 0}});
  const auto t = regrouper_entites(ex);
  std::vector<std::string> noms;
  for (const auto& e : t.entites) noms.push_back(std::to_string(e.id) + " " + e.nom);
  EXPECT_EQ(noms, (std::vector<std::string>{"1 Kenji", "2 Cyr", "3 Ana", "4 Anabel", "5 Bo"}));
  // "kenji" is the name but for ASCII case; the ninth, "Zed", is cut.
  EXPECT_EQ(t.entites[0].alias, (std::vector<std::string>{"A1", "A2", "A3", "A4", "A5", "A6", "A7", "A8"}));
  EXPECT_EQ(meilleure_graphie({}), "");
  // Nine uses in capitals do not outweigh a single one with normal case.
  EXPECT_EQ(meilleure_graphie({{"ANA", 9}, {"Ana", 1}, {"ana", 1}}), "Ana");
}

TEST(RegrouperEntites, PassagesEtRelationsDesNomsFusionnes) {
  Extracteur ex;
  inscrire_nom(ex, "Mira Sol", false, "guerrière", {}, "- Mira Sol : guerrière du clan", std::nullopt, 0);
  // It also puts the registration's mention on another line than the text, so it cannot count as a
  // meeting with Kenji.
  ex.ligne = 5;  // the notes took the lines before the text
  extraire_texte(ex, "roman.txt", 0,
                 "Il vit Kenji Arashi près du lac. Kenji Arashi salua Sol puis Kenji. Sol sourit, dit Kenji.", true);
  const auto t = regrouper_entites(ex);
  // The declared Mira Sol, shown as "Sol": met twice in the text against one registration.
  const Entite* mira = trouver(t, "Sol");
  const Entite* kenji = trouver(t, "Kenji Arashi");
  ASSERT_TRUE(mira && kenji);
  EXPECT_EQ(t.entites.size(), 2u);
  EXPECT_EQ(mira->description, "guerrière");
  // Registered before the text that took the first index, without a chapter.
  EXPECT_EQ(mira->source, (Passage{"roman.txt", std::nullopt, "- Mira Sol : guerrière du clan"}));
  EXPECT_EQ(mira->occurrences, 3u);  // the found "Sol" merged in
  EXPECT_EQ(kenji->source, (Passage{"roman.txt", 0, "Il vit Kenji Arashi près du lac."}));
  EXPECT_EQ(kenji->premiere, 0u);
  // "Kenji" was merged into "Kenji Arashi" and is no longer an entity.
  EXPECT_EQ(trouver(t, "Kenji"), nullptr);
  ASSERT_EQ(t.relations.size(), 1u);
  EXPECT_EQ(t.relations[0].de, std::min(mira->id, kenji->id));
  // Six mentions on one line, close together: every mention of one with every later one of the
  // other, the merged names Sol and Kenji included.
  EXPECT_EQ(t.relations[0].fois, 8u);
  EXPECT_EQ(t.relations[0].ton, "neutre");
  // No relation word is near, so the tone is neutral, and the number of meetings alone is enough
  // to keep it.
  EXPECT_TRUE(t.relations[0].garder);
  // The passage is taken around the earlier mention of the first meeting, so it need not name the
  // other character.
  EXPECT_EQ(t.relations[0].source, (Passage{"roman.txt", 0, "Il vit Kenji Arashi près du lac."}));
}

TEST(RegrouperEntites, ExtracteurVide) {
  Extracteur ex;
  const auto t = regrouper_entites(ex);
  EXPECT_TRUE(t.entites.empty());
  EXPECT_TRUE(t.relations.empty());
}

}  // namespace
