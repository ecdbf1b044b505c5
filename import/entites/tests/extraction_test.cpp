/*
 * Checks what a pass over a text leaves in an Extracteur: candidate names with votes and counts,
 * mentions, lowercase words, dated events and facts. Most tests run a short text through a fresh
 * extractor, then reach a candidate by its folded key, which the index turns into a row of the
 * candidate list. Others keep one extractor across several calls, because the word and line
 * counters run on from one text to the next.
 */
#include "import/entites/extraction.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace zarn::manuscrit;
using zarn::ClasseFait;

using Votes = std::array<std::int32_t, NOMBRE_SORTES>;  // personnage, lieu, objet, faction, terme, pouvoir

// A fresh extractor per text, so that rows, ranks and line numbers start from zero and no case
// sees the names of another. The file name and chapter 0 given here are the ones the event and
// fact tests expect back in their sources.
Extracteur extraire(const std::string& texte) {
  Extracteur ex;
  extraire_texte(ex, "roman.txt", 0, texte, true);
  return ex;
}

// Turns the index round: each key is put at the row it points to, so the result lists keys in the
// order the candidates were created, whatever order the map iterates in. A row without a key would
// show up as an empty string.
std::vector<std::string> cles(const Extracteur& ex) {
  std::vector<std::string> c(ex.candidats.size());
  for (const auto& [cle, rangee] : ex.index) c[rangee] = cle;
  return c;
}

// Throws on an unknown key, so a caller that is not sure of the name checks the index first. The
// reference points into the extractor, which must outlive it.
const Candidat& candidat(const Extracteur& ex, const std::string& cle) { return ex.candidats.at(ex.index.at(cle)); }

TEST(ExtraireTexte, NomsTrouves) {
  struct Cas {
    std::string texte;
    std::vector<std::string> cles;
  };
  // Keys are lowercase and without accents. A leading article or title is left out when a name
  // follows, but a title alone is the name. "de", "de la" and "d'" join the words of a place or an
  // order, while "von" splits Ludwig from Kessel. After its title, a run of four names is cut at
  // three: "kenji sato ren", then "yamada". A comma or a line break also separates names. A
  // capital article inside a sentence stays: "le caire".
  const std::vector<Cas> cas = {
      {"Le Roi Aldric parla.", {"aldric"}},
      {"Le Capitaine arriva.", {"capitaine"}},
      {"Elle marchait vers la Forêt Noire.", {"foret noire"}},
      {"Il entra dans la Forêt de Valmire.", {"foret de valmire"}},
      {"Il rejoignit l'Ordre de la Lune et la Forêt d'Arven.", {"ordre de la lune", "foret d'arven"}},
      {"Il vit Ludwig von Kessel.", {"ludwig", "kessel"}},
      {"Il salua Maître Kenji Sato Ren Yamada.", {"kenji sato ren", "yamada"}},
      {"Il nomma Rin, Taro et\nJiro Kaze.", {"rin", "taro", "jiro kaze"}},
      {"Rin\nTaro arriva.", {"rin", "taro"}},
      {"Il partit vers Le Caire.", {"le caire"}},
      {"Mais il partit. Puis Rin vint.", {"rin"}},
      {"Il lut le Livre des Ombres. Livre des Ombres, dit-il.", {"livre des ombres", "des ombres"}},
      {"La Tour  Sombre.", {"tour sombre"}},  // two spaces are still a blank gap
  };
  for (const auto& c : cas) EXPECT_EQ(cles(extraire(c.texte)), c.cles) << c.texte;
}

TEST(ExtraireTexte, TitresVotesEtRepliques) {
  struct Cas {
    std::string texte;
    std::string cle;
    Votes votes;
    std::uint64_t repliques;
    std::uint32_t fortes, faibles;
    std::set<std::string> alias;
  };
  // A name that opens its sentence counts as weak: "Mara sourit." gives 0 strong and 1 weak. With
  // an article or a title before it, it is strong. A title brings 4 votes for a character, a
  // speech verb before or after the name 3 and one line of speech. The title goes into an alias
  // only when written with a capital: "Roi Aldric" has one, "capitaine Voran" has none. "Empire"
  // votes for two kinds at once, place and faction.
  const std::vector<Cas> cas = {
      {"Le Roi Aldric parla.", "aldric", {4, 0, 0, 0, 0, 0}, 0, 1, 0, {"Roi Aldric"}},
      {"Le Capitaine arriva.", "capitaine", {}, 0, 1, 0, {}},
      {"Elle marchait vers la Forêt Noire.", "foret noire", {0, 6, 0, 0, 0, 0}, 0, 1, 0, {}},
      {"Il entra dans la Forêt de Valmire.", "foret de valmire", {0, 6, 0, 0, 0, 0}, 0, 1, 0, {}},
      {"« Viens ! » dit Mara.", "mara", {3, 0, 0, 0, 0, 0}, 1, 1, 0, {}},
      {"Mara sourit.", "mara", {2, 0, 0, 0, 0, 0}, 0, 0, 1, {}},
      {"Mara dit qu'elle viendrait.", "mara", {3, 0, 0, 0, 0, 0}, 1, 0, 1, {}},
      {"Il parla au capitaine Voran.", "voran", {4, 0, 0, 0, 0, 0}, 0, 1, 0, {}},  // p1 a title, not "au"
      {"Ils gardaient la lame Hikari.", "hikari", {0, 0, 3, 0, 0, 0}, 0, 1, 0, {}},
      {"Il devint membre du clan Kaze.", "kaze", {0, 0, 0, 3, 0, 0}, 0, 1, 0, {}},
      {"Il apprit la magie Sorane.", "sorane", {0, 0, 0, 0, 0, 3}, 0, 1, 0, {}},
      {"Il rejoignit l'Empire Solaire.", "empire solaire", {0, 4, 0, 4, 0, 0}, 0, 1, 0, {}},
      {"Sensei Kenji arriva.", "kenji", {4, 0, 0, 0, 0, 0}, 0, 1, 0, {"Sensei Kenji"}},
  };
  for (const auto& c : cas) {
    const Extracteur ex = extraire(c.texte);
    // Stops the test here with the text in the message; otherwise the lookup below would throw on
    // a missing key.
    ASSERT_TRUE(ex.index.contains(c.cle)) << c.texte;
    const Candidat& x = candidat(ex, c.cle);
    EXPECT_EQ(x.votes, c.votes) << c.texte;
    EXPECT_EQ(x.repliques, c.repliques) << c.texte;
    EXPECT_EQ(x.occurrences, c.fortes) << c.texte;
    EXPECT_EQ(x.occurrences_debut, c.faibles) << c.texte;
    EXPECT_EQ(x.alias, c.alias) << c.texte;
  }
}

TEST(ExtraireTexte, MentionsEtCompteurs) {
  Extracteur ex;
  // Starting values other than zero show that a text continues the counters it finds instead of
  // resetting them.
  ex.ordre = 100;
  ex.ligne = 10;
  extraire_texte(ex, "a.txt", 2, "Kenji et un ami Ren.\nLe VIEUX ROI dort. Ren marche.", true);
  const auto mots = cles(ex);
  EXPECT_EQ(mots, (std::vector<std::string>{"kenji", "ren", "vieux roi"}));
  ASSERT_EQ(ex.mentions.size(), 4u);
  const Mention& kenji = ex.mentions[0];
  EXPECT_EQ(kenji.rang, 100u);
  EXPECT_EQ(kenji.ligne, 10u);
  EXPECT_EQ(kenji.chapitre, 2u);
  EXPECT_EQ(kenji.texte, 0u);
  EXPECT_EQ(kenji.position, 0u);
  EXPECT_EQ(kenji.indices, (std::array<std::uint8_t, 5>{1, 0, 0, 0, 0}));  // "ami" nearby on its line
  // Every word takes a rank, not just the names: Kenji is 100, "et" 101, "un" 102, "ami" 103, so
  // Ren is 104.
  EXPECT_EQ(ex.mentions[1].rang, 104u);
  EXPECT_EQ(ex.mentions[1].position, 16u);
  EXPECT_EQ(ex.mentions[3].ligne, 11u);
  EXPECT_EQ(ex.mentions[3].indices, (std::array<std::uint8_t, 5>{}));  // "ami" is on the line before
  // True as long as each use was in capitals; "Ren" has lowercase letters, so it loses the mark.
  EXPECT_TRUE(candidat(ex, "vieux roi").capitales_seules);
  EXPECT_FALSE(candidat(ex, "ren").capitales_seules);
  EXPECT_EQ(candidat(ex, "ren").premiere_source, (SourceCandidat{2, 0, 16}));
  // Eleven words in the two lines, the short ones and the article included.
  EXPECT_EQ(ex.ordre, 100u + 11u);
  EXPECT_EQ(ex.ligne, 12u);
  EXPECT_EQ(ex.minuscules.at("ami"), 1u);
  EXPECT_EQ(ex.minuscules.count("et"), 0u);  // under three characters
  EXPECT_EQ(ex.minuscules.at("dort"), 1u);
  ASSERT_EQ(ex.textes.size(), 1u);
  EXPECT_EQ(ex.textes[0].fichier, "a.txt");

  // Relation words count up to three per class; an empty chapter still takes a text and a line.
  extraire_texte(ex, "a.txt", 3, "Ami ami ami ami, ennemi de Kenji.", true);
  // Four times "ami" is held at 3 in the first slot, and one "ennemi" gives 1 in the second.
  EXPECT_EQ(ex.mentions.back().indices, (std::array<std::uint8_t, 5>{3, 1, 0, 0, 0}));
  extraire_texte(ex, "a.txt", 4, "", true);
  EXPECT_EQ(ex.textes.size(), 3u);
  // One line for the relation text and one for the empty chapter, on top of the 12 reached before.
  EXPECT_EQ(ex.ligne, 14u);
}

TEST(ExtraireTexte, Evenements) {
  struct Cas {
    std::string texte;
    std::optional<std::int64_t> annee;
    std::string marqueur, titre;
  };
  // Four digits are enough for a year, while three need "an" or "en" before them, which then
  // belongs to the marker. A unit after the number, as in "1850 km" or "300 jours", rules it out.
  // The title is what follows the comma, dash or colon after the year, if long enough with its
  // final dot: "fin." has four characters and passes, "ok." has three and the whole sentence is
  // used. The dot is dropped from the title afterwards.
  const std::vector<Cas> cas = {
      {"En 1850, la guerre éclata.", 1850, "1850", "la guerre éclata"},
      {"Il naquit en 1850.", 1850, "1850", "Il naquit en 1850"},
      {"Depuis l'an 300 la paix règne.", 300, "an 300", "Depuis l'an 300 la paix règne"},
      {"La cité tomba en 850 — le grand feu.", 850, "en 850", "le grand feu"},
      {"Vers 1200 : fin.", 1200, "1200", "fin"},
      {"Vers 1200 : ok.", 1200, "1200", "Vers 1200 : ok"},  // three characters are no title
      {"Il marcha 1850 km sans fin.", std::nullopt, "", ""},
      {"Il resta en 300 jours de mer.", std::nullopt, "", ""},
      {"En 1850 ok.", std::nullopt, "", ""},  // eleven characters
      {"Il avait 300 moutons et rien.", std::nullopt, "", ""},
      {"— En 1492, dit-il, tout changea.", 1492, "1492", "dit-il, tout changea"},
  };
  for (const auto& c : cas) {
    const Extracteur ex = extraire(c.texte);
    // A case without a year expects no event at all, so the checks on the first event must be
    // skipped.
    if (!c.annee) {
      EXPECT_TRUE(ex.evenements.empty()) << c.texte;
      continue;
    }
    ASSERT_EQ(ex.evenements.size(), 1u) << c.texte;
    const EvenementTrouve& e = ex.evenements[0];
    EXPECT_EQ(e.annee, c.annee) << c.texte;
    EXPECT_EQ(e.marqueur, c.marqueur) << c.texte;
    EXPECT_EQ(e.titre, c.titre) << c.texte;
    EXPECT_EQ(e.chapitre, 0u);
    EXPECT_TRUE(e.garder);
    EXPECT_EQ(e.source.fichier, "roman.txt");
    // The source keeps the sentence whole, with the opening dash and final dot that the title
    // loses.
    EXPECT_EQ(e.source.texte, c.texte);
  }
  // The same year and title twice make one event; a second year in a sentence is not looked at.
  const Extracteur deux =
      extraire("En 1850, la guerre éclata.\nEn 1850, la guerre éclata.\nEn 1900, puis en 1950, rien.");
  ASSERT_EQ(deux.evenements.size(), 2u);
  EXPECT_EQ(deux.evenements[1].annee, 1900);
}

// Facts come out in reading order, each with its class. The rule repeated on the second line is
// stored once. Speech, after a dash or in quotes, gives no fact even with words like "jamais" or
// "toujours", and naming magic is not enough by itself: "La magie est belle ici." is left out.
TEST(ExtraireTexte, Faits) {
  const Extracteur ex = extraire(
      "Nul ne peut franchir le mur. Sa magie lui permet de voler. Le lendemain, ils partirent.\n"
      "Nul ne peut franchir le mur. La magie est belle ici. Cette nuit-là, tout brûla.\n"
      "— Jamais je ne céderai, dit-il. « Toujours plus loin », cria-t-elle. Il fit un pas de plus.\n"
      "Il y a trois lunes, il partit. Personne ne peut rien.");
  std::vector<std::pair<ClasseFait, std::string>> faits;
  for (const auto& f : ex.faits) {
    faits.emplace_back(f.classe, f.texte);
    // Facts found by the extraction start out not kept, unlike the events above.
    EXPECT_FALSE(f.garder);
    EXPECT_FALSE(f.par_ia);
    EXPECT_EQ(f.source.chapitre, 0u);
  }
  EXPECT_EQ(faits, (std::vector<std::pair<ClasseFait, std::string>>{
                       {ClasseFait::Regles, "Nul ne peut franchir le mur."},
                       {ClasseFait::Pouvoirs, "Sa magie lui permet de voler."},
                       {ClasseFait::Chronologie, "Le lendemain, ils partirent."},
                       {ClasseFait::Chronologie, "Cette nuit-là, tout brûla."},
                       {ClasseFait::Chronologie, "Il y a trois lunes, il partit."},
                       {ClasseFait::Regles, "Personne ne peut rien."},
                   }));
  EXPECT_EQ(ex.faits[1].source.texte, "Sa magie lui permet de voler.");
}

TEST(ExtraireTexte, TrenteFaitsParClasse) {
  Extracteur ex;
  std::string regles, autres;
  // The number makes each sentence different; identical ones would be merged and the limit of 30
  // would not be reached.
  for (int i = 0; i < 35; ++i) regles += "La règle numéro " + std::to_string(i) + " tient bon.\n";
  extraire_texte(ex, "a", std::nullopt, regles, true);
  // The same extractor, with its rules already full: the limit is per class, so a fact of another
  // class must still get in.
  extraire_texte(ex, "a", std::nullopt, "Ce sort coûte cher ici. Sa magie coûte cher. Plus tard, rien ne bougea.",
                 true);
  const auto compte = [&](ClasseFait c) {
    return std::count_if(ex.faits.begin(), ex.faits.end(), [&](const FaitTrouve& f) { return f.classe == c; });
  };
  EXPECT_EQ(compte(ClasseFait::Regles), 30);
  EXPECT_EQ(compte(ClasseFait::Chronologie), 1);
  EXPECT_EQ(compte(ClasseFait::Pouvoirs), 1);  // "sort" is no word of magic
  // A text without a chapter gives facts without one, not facts in chapter 0.
  EXPECT_FALSE(ex.faits.front().source.chapitre);
}

}  // namespace
