#include "import/entites/extracteur.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace zarn::manuscrit;

TEST(NettoyerNom, TitresEtCapitales) {
  struct Cas {
    std::string nom;
    std::optional<std::string> propre;
    std::optional<std::string> alias;
  };
  const std::vector<Cas> cas = {
      {"CAPITAINE VORAN", "Voran", "Capitaine Voran"},
      {"JEAN VALDOR", "Jean Valdor", std::nullopt},
      {"Dr. Kessel", "Dr. Kessel", std::nullopt},  // "dr." with its dot is no title
      {"  Lady \n Mira  Sol ", "Mira Sol", "Lady Mira Sol"},
      {"Maître Roi Arven", "Roi Arven", "Maître Roi Arven"},  // one leading title only
      {"Capitaine", "Capitaine", std::nullopt},               // a title alone is the name
      {"ÉLISE", "Élise", std::nullopt},
      {"ÆSA STRAẞE", "Æsa Straße", std::nullopt},
      {"R2-D2", "R2-d2", std::nullopt},
      {" \t ", std::nullopt, std::nullopt},
  };
  for (const auto& c : cas) {
    const auto n = nettoyer_nom(c.nom);
    ASSERT_EQ(n.has_value(), c.propre.has_value()) << c.nom;
    if (!n) continue;
    EXPECT_EQ(n->nom, *c.propre) << c.nom;
    EXPECT_EQ(n->alias, c.alias) << c.nom;
  }
}

TEST(NettoyerNom, OutilsDuNom) {
  EXPECT_EQ(capitaliser_mots("jEAN  de LA ßande"), "Jean  De La SSande");  // full mappings
  EXPECT_EQ(capitaliser_mots("ΟΔΟΣ"), "Οδο\u03C2");  // the rest of a word lowered as a text: final sigma
  EXPECT_TRUE(tout_en_capitales("R2-D2 !"));
  EXPECT_FALSE(tout_en_capitales("2024 !"));
  EXPECT_FALSE(tout_en_capitales("ÉLIsE"));
  EXPECT_EQ(mots_du_nom("ludwig von kessel"), (std::vector<std::string>{"ludwig", "kessel"}));
  EXPECT_EQ(mots_du_nom("ordre de la lune"), (std::vector<std::string>{"ordre", "lune"}));
  EXPECT_EQ(mots_du_nom("d' l'"), (std::vector<std::string>{}));
}

TEST(InscrireNom, RegistrationsDUnMemeNom) {
  Extracteur ex;
  inscrire_nom(ex, " \n ", true, {}, {}, "rien", std::nullopt, 1);
  EXPECT_TRUE(ex.candidats.empty());
  EXPECT_TRUE(ex.mentions.empty());
  EXPECT_EQ(ex.ordre, 0u);

  inscrire_nom(ex, "Élise", false, "  la sorcière  ", {"jean valdor", "  ", "Elise la Grise", "Élise"},
               "Élise : la sorcière", 3, 0);
  ex.ligne = 7;
  inscrire_nom(ex, "ELISE", false, "autre rôle", {}, "autre description", 4, 0);
  ASSERT_EQ(ex.candidats.size(), 1u);
  const Candidat& c = ex.candidats[0];
  EXPECT_EQ(ex.index.at("elise"), 0u);
  EXPECT_EQ(c.graphies, (std::vector<std::pair<std::string, std::uint32_t>>{{"Élise", 1}, {"Elise", 1}}));
  EXPECT_EQ(c.occurrences, 2u);
  EXPECT_TRUE(c.inscrit);
  EXPECT_FALSE(c.capitales_seules);
  EXPECT_EQ(c.role, "la sorcière");
  EXPECT_EQ(c.description, "Élise : la sorcière");  // the first registration's
  EXPECT_EQ(c.premiere_source, (SourceCandidat{3, 0, 0}));
  // An alias equal to the name but for ASCII case is left out; one that differs by an accent
  // is kept.
  EXPECT_EQ(c.alias, (std::set<std::string>{"Elise la Grise", "jean valdor"}));
  EXPECT_FALSE(c.sorte_imposee);
  EXPECT_EQ(c.votes[0], 0);
  ASSERT_EQ(ex.mentions.size(), 2u);
  EXPECT_EQ(ex.mentions[0].rang, 0u);
  EXPECT_EQ(ex.mentions[1].rang, 1u);
  EXPECT_EQ(ex.mentions[1].ligne, 7u);
  EXPECT_EQ(ex.mentions[1].chapitre, 4u);
  EXPECT_EQ(ex.ordre, 2u);
}

TEST(InscrireNom, LocuteurDeScript) {
  Extracteur ex;
  ex.textes.push_back({"avant.txt", "x"});
  for (int i = 0; i < 3; ++i) inscrire_nom(ex, "CAPITAINE VORAN", true, {}, {}, "Feu !", std::nullopt, 1);
  const Candidat& c = ex.candidats.at(0);
  EXPECT_EQ(ex.index.count("voran"), 1u);
  EXPECT_EQ(c.repliques, 3u);
  EXPECT_EQ(c.votes[0], 15);
  EXPECT_EQ(c.sorte_imposee, zarn::GenreEntite::Personnage);
  EXPECT_EQ(c.alias, (std::set<std::string>{"Capitaine Voran"}));
  EXPECT_EQ(c.premiere_source, (SourceCandidat{std::nullopt, 1, 0}));  // the text to come
  EXPECT_EQ(ex.mentions.at(0).texte, 1u);
}

TEST(TrouverCandidat, CleConnueOuNouvelle) {
  Extracteur ex;
  EXPECT_EQ(trouver_candidat(ex, "ludwig von kessel", mots_du_nom("ludwig von kessel")), 0u);
  EXPECT_EQ(trouver_candidat(ex, "mira", {"mira"}), 1u);
  EXPECT_EQ(trouver_candidat(ex, "ludwig von kessel", {"autre"}), 0u);  // the words given are dropped
  EXPECT_EQ(ex.candidats[0].mots, (std::vector<std::string>{"ludwig", "kessel"}));
  EXPECT_EQ(ex.candidats[1].parent, 1u);
  compter_graphie(ex.candidats[1], "Mira");
  compter_graphie(ex.candidats[1], "MIRA");
  compter_graphie(ex.candidats[1], "Mira");
  EXPECT_EQ(ex.candidats[1].graphies, (std::vector<std::pair<std::string, std::uint32_t>>{{"Mira", 2}, {"MIRA", 1}}));
}

// The spellings counted through the index come out as a plain scan of the list would count them:
// each form once, in order of first appearance, with its number of uses, even when the list was
// changed in between by hand, as the grouping of candidates does.
TEST(CompterGraphie, CommeUnParcoursDeLaListe) {
  using Graphies = std::vector<std::pair<std::string, std::uint32_t>>;
  const auto parcours = [](Graphies& g, const std::string& forme) {
    for (auto& [f, n] : g)
      if (f == forme) return void(++n);
    g.emplace_back(forme, 1);
  };
  struct Cas {
    const char* nom;
    std::vector<std::string> formes;
    std::size_t retouche;  // after this many forms, the list is changed by hand (none past the end)
  };
  std::vector<std::string> casses;
  for (unsigned v = 0; v < 64; ++v) {
    std::string n = "Valmiren";
    for (unsigned b = 0; b < 6; ++b)
      if (v >> b & 1) n[b + 1] = static_cast<char>(std::toupper(static_cast<unsigned char>(n[b + 1])));
    casses.push_back(n);
  }
  std::vector<std::string> melees;
  for (std::size_t i = 0; i < 1000; ++i) melees.push_back(casses[(i * 37) % casses.size()]);
  const std::vector<Cas> cas = {
      {"une seule", {"Mira"}, 99},
      {"répétées", {"Mira", "MIRA", "Mira", "mira", "MIRA", "Mira"}, 99},
      {"accents et casse", {"Élise", "Elise", "ÉLISE", "Élise", "élise"}, 99},
      {"64 casses mêlées", melees, 9999},
      {"liste retouchée en chemin", {"Kenji", "KENJI", "Kenji", "Ken", "KENJI", "Ken", "Kenji"}, 3},
  };
  for (const auto& c : cas) {
    Candidat candidat;
    Graphies attendu;
    for (std::size_t i = 0; i < c.formes.size(); ++i) {
      if (i == c.retouche) {
        // What a merge does: another candidate's form appended, a count raised.
        candidat.graphies.emplace_back("Ken", 2);
        candidat.graphies.front().second += 5;
        attendu.emplace_back("Ken", 2);
        attendu.front().second += 5;
      }
      compter_graphie(candidat, c.formes[i]);
      parcours(attendu, c.formes[i]);
    }
    EXPECT_EQ(candidat.graphies, attendu) << c.nom;
  }
}

}  // namespace
