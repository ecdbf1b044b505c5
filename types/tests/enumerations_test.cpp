/*
 * Checks that enumeration values and their text keys convert both ways, and how each reader treats
 * text that is not an exact key. Typed tests walk the key table of each listed enumeration, using
 * the position in the table as the value. Table-driven tests then send synonyms, odd case, blanks
 * and unknown words through the named readers, and a last one checks the titles given to
 * discussion kinds.
 */
#include "types/enumerations.hpp"

#include <set>
#include <string>

#include <gtest/gtest.h>

#include "types/campagne.hpp"
#include "types/embleme.hpp"

namespace zarn {
namespace {

template <class E>
class EnumerationTest : public ::testing::Test {};

using Enumerations = ::testing::Types<Ton, ClasseFait, GenreEntite, NatureLienLore, SortePropositionPouvoir,
                                      EtatPropositionPouvoir, GenreChamp, StyleCarte, SchemaSysteme, EtatChapitre,
                                      CadreEmbleme, ContourEmbleme, VerificationMission>;
// The fixture holds nothing; it only carries the type, so each typed test below runs once for each
// enumeration in the list. A new enumeration is covered by adding it there, provided it has a
// TableCles.
TYPED_TEST_SUITE(EnumerationTest, Enumerations);

TYPED_TEST(EnumerationTest, ChaqueCleRevientASaValeur) {
  const auto& cles = TableCles<TypeParam>::cles;
  std::set<std::string_view> vues;
  for (std::size_t i = 0; i < cles.size(); ++i) {
    // The position in the table is taken as the value, so the enumerators must count from 0
    // without gaps, in the same order as their keys.
    const auto valeur = static_cast<TypeParam>(i);
    EXPECT_EQ(cle(valeur), cles[i]);
    EXPECT_EQ(valeur_de_cle<TypeParam>(cle(valeur)), valeur) << cles[i];
    // insert reports false when the key is already in the set. Two values sharing a key could not
    // both be read back.
    EXPECT_TRUE(vues.insert(cles[i]).second) << "clé en double : " << cles[i];
  }
}

TYPED_TEST(EnumerationTest, RefuseLesClesInconnues) {
  const std::string premiere(TableCles<TypeParam>::cles.front());
  std::string capitale = premiere;
  // Shifts an ASCII letter to upper case, which supposes that the first key of each table starts
  // with a plain lower-case letter. An accented first letter would be more than one byte and come
  // out broken.
  capitale[0] = static_cast<char>(capitale[0] - 'a' + 'A');
  for (const std::string& texte : {std::string(), std::string("inconnu"), " " + premiere, premiere + " ", capitale}) {
    EXPECT_FALSE(valeur_de_cle<TypeParam>(texte).has_value()) << "« " << texte << " »";
  }
}

// Every reader gives back each value from its key.
TEST(LecteursEnumerations, LisentChaqueCle) {
  // Readers called with a star return an optional, empty for unknown text. The others return a
  // plain value, since they have a default to fall back on.
  for (auto c : TableCles<Ton>::cles) EXPECT_EQ(cle(*lire_ton(c)), c);
  for (auto c : TableCles<ClasseFait>::cles) EXPECT_EQ(cle(*lire_classe_fait_souple(c)), c);
  for (auto c : TableCles<GenreEntite>::cles) EXPECT_EQ(cle(*lire_genre_entite(c)), c);
  for (auto c : TableCles<NatureLienLore>::cles) EXPECT_EQ(cle(*lire_nature_lien_lore(c)), c);
  for (auto c : TableCles<SortePropositionPouvoir>::cles) EXPECT_EQ(cle(lire_sorte_proposition(c)), c);
  for (auto c : TableCles<EtatPropositionPouvoir>::cles) EXPECT_EQ(cle(lire_etat_proposition(c)), c);
  for (auto c : TableCles<GenreChamp>::cles) EXPECT_EQ(cle(lire_genre_champ(c)), c);
  for (auto c : TableCles<StyleCarte>::cles) EXPECT_EQ(cle(*lire_style_carte(c)), c);
  for (auto c : TableCles<SchemaSysteme>::cles) EXPECT_EQ(cle(lire_schema_systeme(c)), c);
  for (auto c : TableCles<EtatChapitre>::cles) EXPECT_EQ(cle(*lire_etat_chapitre(c)), c);
}

// An optional argument fits both overloads, and this one wins because it is the more specialised.
// That lets lire_avec treat both sorts of reader alike, with "(aucune)" standing for no value.
template <class E>
std::string lu(const std::optional<E>& v) {
  return v ? std::string(cle(*v)) : std::string("(aucune)");
}
template <class E>
std::string lu(E v) {
  return std::string(cle(v));
}

struct CasLecture {
  const char* lecteur;
  std::string texte;
  std::string attendu;
};

// The reader is picked by a short name so that one table can hold cases for all of them. A
// mistyped name returns a text that no row expects, so the row fails instead of passing unnoticed.
std::string lire_avec(std::string_view lecteur, const std::string& t) {
  if (lecteur == "ton") return lu(lire_ton(t));
  if (lecteur == "classe") return lu(lire_classe_fait_souple(t));
  if (lecteur == "entite") return lu(lire_genre_entite(t));
  if (lecteur == "lien") return lu(lire_nature_lien_lore(t));
  if (lecteur == "sorte") return lu(lire_sorte_proposition(t));
  if (lecteur == "etat") return lu(lire_etat_proposition(t));
  if (lecteur == "champ") return lu(lire_genre_champ(t));
  if (lecteur == "style") return lu(lire_style_carte(t));
  if (lecteur == "schema") return lu(lire_schema_systeme(t));
  if (lecteur == "chapitre") return lu(lire_etat_chapitre(t));
  return "lecteur inconnu";
}

TEST(LecteursEnumerations, SynonymesDefautsEtSouplesse) {
  // For example, a no-break space, RÈGLES and an em space are trimmed and lower-cased to "règles",
  // a synonym of the key regles. The style reader also knows synonyms but stays exact: "neon"
  // gives nuit, " neon" gives nothing.
  const CasLecture cas[] = {
      // Exact readers: case and surrounding blanks count.
      {"ton", "mentor", "mentor"},
      {"ton", "Mentor", "(aucune)"},
      {"ton", "mentor ", "(aucune)"},
      {"entite", "pouvoir", "pouvoir"},
      {"lien", "venere", "venere"},
      {"lien", "vénéré", "(aucune)"},
      {"chapitre", "en_cours", "en_cours"},
      {"chapitre", "en cours", "(aucune)"},
      {"style", "etat_major", "etat-major"},
      {"style", "etatmajor", "etat-major"},
      {"style", "neon", "nuit"},
      {"style", "sumie", "lavis"},
      {"style", "biomes", "couleurs"},
      {"style", "Nuit", "(aucune)"},
      {"style", " neon", "(aucune)"},
      // Readers that never fail fall back to their default.
      {"schema", "", "flux"},
      {"schema", "Roue", "flux"},
      {"schema", "flux", "flux"},
      {"sorte", "Limite", "reformulation"},
      {"sorte", "cout", "cout"},
      {"etat", "acceptee", "acceptee"},
      {"etat", "refusee", "refusee"},
      {"etat", "Acceptee", "attente"},
      {"etat", "n'importe", "attente"},
      // Lenient readers: Unicode blanks trimmed, full lower-casing, keys then synonyms.
      {"classe", "  règles\t", "regles"},
      {"classe", "\u00a0RÈGLES\u2003", "regles"},
      {"classe", "PERSONNAGE", "personnages"},
      {"classe", "pouvoir", "pouvoirs"},
      {"classe", "Regle", "regles"},
      {"classe", "faits", "(aucune)"},
      {"classe", "", "(aucune)"},
      {"classe", "mon de", "(aucune)"},
      {"champ", "Liste", "liste"},
      {"champ", "ÉVOLUTION", "stades"},
      {"champ", " Évolution ", "stades"},
      {"champ", "rang", "choix"},
      {"champ", "GAUGE", "jauge"},
      {"champ", "chiffre", "nombre"},
      {"champ", "", "texte"},
      {"champ", "lists", "texte"},
      {"champ", "jau ge", "texte"},
  };
  for (const auto& c : cas) {
    EXPECT_EQ(lire_avec(c.lecteur, c.texte), c.attendu) << c.lecteur << " « " << c.texte << " »";
  }
}

// Pins the numbers themselves: mentor is the fifth tone, hence 4. The round-trip test would still
// pass if an enumeration and its table were reordered together; this one would not.
TEST(LecteursEnumerations, OrdreDesValeurs) {
  EXPECT_EQ(static_cast<int>(*lire_ton("mentor")), 4);
  EXPECT_EQ(static_cast<int>(*lire_genre_entite("pouvoir")), 5);
  EXPECT_EQ(static_cast<int>(lire_sorte_proposition("cout")), 1);
  EXPECT_EQ(*lire_classe_fait_souple("pouvoir"), ClasseFait::Pouvoirs);
}

// Matching is exact, so "AIDE" and "aide " get the fallback title Agent, as does the empty string.
TEST(TitreDiscussion, ParGenre) {
  const std::pair<std::string, std::string> cas[] = {
      {"aide", "Aide"},
      {"lien", "Lien"},
      {"rebond", "Rebond de séance"},
      {"conseil", "Conseil du jour"},
      {"recap", "Récap"},
      {"trous", "Cherche les trous"},
      {"bible", "Relecture de la Bible"},
      {"portrait", "Portrait"},
      {"AIDE", "Agent"},
      {"", "Agent"},
      {"aide ", "Agent"},
      {"agent", "Agent"},
  };
  for (const auto& [genre, titre] : cas) EXPECT_EQ(titre_discussion(genre), titre) << genre;
}

}  // namespace
}  // namespace zarn
