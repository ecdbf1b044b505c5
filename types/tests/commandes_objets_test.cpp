/*
 * Pins the fixed table of agent objects and the command verbs to the values other code may index
 * by number. One test reaches the table through objet_par_index, the rest index or walk
 * OBJETS_AGENT directly and compare each entry with its rank, parent, synonyms, article and
 * fields. Ranks and totals are written as literals, so inserting an entry or adding a field fails
 * here until they are updated.
 */
#include <gtest/gtest.h>

#include <string>

#include "types/commandes/objets.hpp"
#include "types/commandes/verbes.hpp"

namespace zarn {
namespace {

// A rank past the end gives the last entry, not an error: 19, 20 and 255, the top of uint8_t, all
// yield memo.
TEST(ObjetsAgent, IndexHorsTableDonneLeDernierRang) {
  struct Cas {
    std::uint8_t index;
    std::string_view cle;
  };
  for (const Cas& c :
       {Cas{0, "partie"}, Cas{14, "systeme"}, Cas{18, "fait"}, Cas{19, "memo"}, Cas{20, "memo"}, Cas{255, "memo"}}) {
    // Without the cast, a uint8_t would print as a character.
    EXPECT_EQ(objet_par_index(c.index).cle, c.cle) << int(c.index);
  }
}

TEST(ObjetsAgent, RangsEtParentsCoherents) {
  for (std::size_t i = 0; i < OBJETS_AGENT.size(); ++i) {
    const ObjetAgent& o = OBJETS_AGENT[i];
    EXPECT_EQ(o.index, i);
    // Parent rank and parent key must be present or absent together, since the lookup below
    // indexes the table by that rank.
    EXPECT_EQ(o.index_parent == AUCUN_PARENT, !o.parent.has_value()) << o.cle;
    if (o.parent) {
      EXPECT_EQ(OBJETS_AGENT[o.index_parent].cle, *o.parent) << o.cle;
    }
  }
  EXPECT_EQ(OBJETS_AGENT[15].index_parent, 14);
  EXPECT_EQ(OBJETS_AGENT[16].index_parent, 15);
  EXPECT_EQ(OBJETS_AGENT[17].index_parent, 14);
}

TEST(ObjetsAgent, PremierSynonymeEstLaCleSaufDeuxSortes) {
  for (const ObjetAgent& o : OBJETS_AGENT) {
    // With a single synonym, find returns npos and substr keeps the whole list.
    const std::string_view premier = o.mots.substr(0, o.mots.find(' '));
    if (o.cle == "fiche_monde") {
      EXPECT_EQ(premier, "fiche");
    } else if (o.cle == "lieu_drame") {
      EXPECT_EQ(premier, "lieu");
    } else {
      EXPECT_EQ(premier, o.cle);
    }
  }
}

TEST(ObjetsAgent, ArticlesCourts) {
  struct Cas {
    std::uint8_t index;
    std::string_view article;
  };
  for (const Cas& c :
       {Cas{14, "un système"}, Cas{13, "un échange"}, Cas{17, "un champ"}, Cas{18, "un fait"}, Cas{19, "une note"}}) {
    EXPECT_EQ(OBJETS_AGENT[c.index].article_fr, c.article);
    // Sizes are in bytes, so an accented letter counts for two on both sides.
    EXPECT_LT(OBJETS_AGENT[c.index].article_fr.size(), OBJETS_AGENT[c.index].nom_fr.size());
  }
}

TEST(ObjetsAgent, ChampsEditables) {
  std::size_t total = 0, nombres = 0;
  for (const ObjetAgent& o : OBJETS_AGENT) {
    total += o.champs.size();
    for (const ChampObjet& f : o.champs) {
      // Exactly one of the two flags is set: 44 fields less 6 numbers leaves 38 long texts.
      EXPECT_NE(f.texte_long, f.nombre) << o.cle << "." << f.cle;
      nombres += f.nombre;
    }
  }
  EXPECT_EQ(total, 44u);
  EXPECT_EQ(nombres, 6u);  // objectif_mots, debut/fin of ere, annee/fin of evenement, force
  EXPECT_TRUE(OBJETS_AGENT[14].champs.empty());
  EXPECT_EQ(OBJETS_AGENT[3].champs.back().cle, "objectif_mots");
}

TEST(VerbesCommande, NomsEtMotsDansLOrdre) {
  EXPECT_EQ(nom_verbe(VerbeCommande::creer), "creer");
  EXPECT_EQ(nom_verbe(VerbeCommande::deplacer), "deplacer");
  EXPECT_EQ(static_cast<int>(VerbeCommande::modifier), 2);
  EXPECT_TRUE(mots_verbe(VerbeCommande::supprimer).starts_with("supprime supprimer"));
  EXPECT_TRUE(mots_verbe(VerbeCommande::deplacer).ends_with("descend move"));
}

}  // namespace
}  // namespace zarn
