/*
 * Checks the reading of note lines and the cutting of aliases, each through inputs paired with the
 * exact result. The refused lines stand beside accepted ones, so that a changed rule in the name
 * checks or the separators shows up as one failing row.
 */
#include "import/decoupage/fiche.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using namespace zarn::manuscrit;

TEST(LireLigneFiche, NomDescriptionEtAlias) {
  // The accepted rows come first and cover each separator, bullet, list number and emphasis sign.
  // The long name has 41 characters, one more than allowed. "¿Quién?" would already fail on its
  // question mark, before its first character is looked at.
  const std::vector<std::pair<std::string, std::optional<LigneFiche>>> cas = {
      {"- Jean (le Loup, Jeannot) : chef de la meute", LigneFiche{"Jean", "chef de la meute", "le Loup, Jeannot"}},
      {"2) Marie — sœur de Jean", LigneFiche{"Marie", "sœur de Jean", ""}},
      {"3 Mousquetaires : une bande", LigneFiche{"Mousquetaires", "une bande", ""}},
      {"• 1. Kael – le forgeron", LigneFiche{"Kael", "le forgeron", ""}},
      {"**Ren** : un rōnin", LigneFiche{"Ren", "un rōnin", ""}},
      {"__Aiko (Ai))__ : soigneuse", LigneFiche{"Aiko", "soigneuse", "Ai"}},
      {"Jean — le héros : guerrier", LigneFiche{"Jean — le héros", "guerrier", ""}},  // the colon wins
      {"Il était une fois : un conte", LigneFiche{"Il était une fois", "un conte", ""}},
      {"Élise : la sorcière", LigneFiche{"Élise", "la sorcière", ""}},
      {"MARA : Viens !", LigneFiche{"MARA", "Viens !", ""}},
      {"jean : héros", std::nullopt},                 // no capital
      {"Le vieux roi du nord : mort", std::nullopt},  // 5 words
      {"Jean, Marie : amis", std::nullopt},           // a comma in the name
      {"Jean :", std::nullopt},                       // no description
      {": rien avant", std::nullopt},                 // no name
      {"Jean le héros", std::nullopt},                // no separator
      {"Jean—héros", std::nullopt},                   // a dash without its spaces
      {"Unnomdebienplusdequarantecaracteresdelong : x", std::nullopt},
      {"¿Quién? : x", std::nullopt},
  };
  for (const auto& [ligne, attendu] : cas) EXPECT_EQ(lire_ligne_fiche(ligne), attendu) << ligne;
}

TEST(AliasDeFiche, MorceauxNettoyes) {
  EXPECT_EQ(alias_de_fiche("le Loup, Jeannot"), (std::vector<std::string>{"le Loup", "Jeannot"}));
  EXPECT_EQ(alias_de_fiche("Loulou / Le Grand ; alias Wolf"), (std::vector<std::string>{"Loulou", "Le Grand", "Wolf"}));
  // Only a colon with a space before it is dropped, so "alias: Le Loup" keeps its colon. A doubled
  // "alias" is removed whole.
  EXPECT_EQ(alias_de_fiche("alias : Le Loup, alias: Le Loup, aliasalias Bis"),
            (std::vector<std::string>{"Le Loup", ": Le Loup", "Bis"}));
  // The no-break and narrow no-break spaces are not ordinary blanks, so each has its own form in
  // the code.
  EXPECT_EQ(alias_de_fiche("alias\u00a0: Le Loup ; alias\u202f: Wolf"), (std::vector<std::string>{"Le Loup", "Wolf"}));
  // Empty pieces and pieces of 30 characters or more are left out; 29 are kept.
  EXPECT_EQ(alias_de_fiche(" , ;" + std::string(30, 'x') + "/" + std::string(29, 'y')),
            (std::vector<std::string>{std::string(29, 'y')}));
  // An empty text still makes one pass of the loop, whose empty piece is left out.
  EXPECT_TRUE(alias_de_fiche("").empty());
}

}  // namespace
