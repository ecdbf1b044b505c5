/*
 * Checks how a manuscript is cut into chapters and scenes, from the tests on single lines up to
 * whole texts. The line helpers run over tables of inputs and expected answers. The decouper tests
 * mostly turn the result into one string with decrire, so that titles, parts, scene breaks and the
 * book title are compared at once. The last tests cover the splitting of long texts, titles taken
 * from file names and stopping through a Veille.
 */
#include "import/decoupage/decoupage.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace zarn::manuscrit;
using zarn::manuscrit::GenreFichier;

TEST(LignesDeTitre, NiveauTitreEtNumero) {
  // A level needs a space after the signs and then some text: a tab, a missing space or a bare
  // "###" gives 0. Spaces before the signs do no harm.
  const std::vector<std::pair<std::string, std::size_t>> niveaux = {
      {"## Titre", 2}, {"  # T", 1}, {"##Titre", 0}, {"###", 0}, {"#", 0}, {"#\tT", 0}, {"T # x", 0}, {"", 0}};
  for (const auto& [ligne, n] : niveaux) EXPECT_EQ(niveau_diese(ligne), n) << ligne;

  // Asterisks go along with the heading signs, so a line made only of them leaves an empty title.
  const std::vector<std::pair<std::string, std::string>> titres = {
      {"## **Chapitre 1**", "Chapitre 1"}, {"  #  Un ", "Un"}, {"*** ", ""}, {"Sans marque", "Sans marque"}};
  for (const auto& [ligne, titre] : titres) EXPECT_EQ(titre_de_ligne(ligne), titre) << ligne;

  // Digits or Roman letters in either case, with a dot or parentheses around them allowed. "Civil"
  // passes because c, i, v and l are all Roman letters.
  const std::vector<std::pair<std::string, bool>> numeros = {
      {"12.", true},   {"(IV)", true}, {"iii", true},    {"xlii", true},     {"mix", true},
      {"Civil", true}, {"007", true},  {"douze", false}, {"MMMXXIV", false}, {"3e", false},
      {"...", false},  {"", false},    {"١٢", false},  // digits, but not ASCII ones
  };
  for (const auto& [mot, attendu] : numeros) EXPECT_EQ(est_numero(mot), attendu) << mot;
}

TEST(LignesDeTitre, SeparateursEtMarquesDePage) {
  // Three signs make a separator, mixed or spaced, while two do not. A lone # or § is enough, yet
  // "##" is refused.
  const std::vector<std::pair<std::string, bool>> separateurs = {
      {"***", true},   {"* * *", true}, {"---", true}, {"~~~", true},  {"\u2022 \u2022 \u2022", true},
      {"# # #", true}, {"  #  ", true}, {"§", true},   {"* *", false}, {"##", false},
      {"=_=·", true},  {"**a", false},  {"--", false}, {"", false},
  };
  for (const auto& [ligne, attendu] : separateurs) EXPECT_EQ(est_separateur(ligne), attendu) << ligne;

  // A page word needs a number, Arabic or Roman, and only a short title may follow it. "Page
  // trois" and a page word alone stay ordinary text.
  const std::vector<std::pair<std::string, bool>> pages = {
      {"Planche 12", true}, {"PAGE 3 : le duel", true},
      {"p 4", true},        {"Pl XII", true},
      {"pl. IV", false},    {"Page trois", false},
      {"Page", false},      {"Page 3 : un titre beaucoup trop long pour une marque", false},
  };
  for (const auto& [ligne, attendu] : pages) EXPECT_EQ(est_marque_page(ligne), attendu) << ligne;

  // The no-break space and the ideographic space part words like a tab does, and blanks at the
  // ends add no word.
  EXPECT_EQ(nombre_de_mots(" un\tdeux\u00A0trois\u3000 "), 3u);
  EXPECT_EQ(rogner_caractere("**a*b**", U'*'), "a*b");
  // The empty line after the last line feed counts: "a", "b" and "".
  EXPECT_EQ(lignes_du_texte("a\r\nb\n").size(), 3u);
}

// A cut as text: one line per chapter, "titre <arc>: scene | [titre] scene", line feeds of a
// scene as "/"; then the book title.
std::string decrire(const Decoupage& d) {
  std::string s;
  for (const auto& c : d.chapitres) {
    s += c.titre;
    if (c.arc) s += " <" + *c.arc + ">";
    s += ":";
    for (std::size_t i = 0; i < c.scenes.size(); ++i) {
      s += i ? " | " : " ";
      if (!c.scenes[i].titre.empty()) s += "[" + c.scenes[i].titre + "] ";
      // Blank lines stay visible this way: "un///deux" is two lines with two blank ones between
      // them.
      for (char x : c.scenes[i].texte) s += x == '\n' ? '/' : x;
    }
    s += "\n";
  }
  if (d.titre) s += "titre: " + *d.titre + "\n";
  return s;
}

// One row of a table; `nom` is printed when the row fails, so that the broken rule can be found.
struct Cas {
  std::string nom;
  std::string texte;
  GenreFichier genre;
  std::string attendu;
};

TEST(Decouper, TitresPartiesEtPreface) {
  using enum GenreFichier;
  const std::vector<Cas> cas = {
      {"sans titre", "Il était une fois.\nLa suite.", Recit, "roman: Il était une fois./La suite.\n"},
      {"chapitres au fil du texte",
       "CHAPITRE 1\nun\nChapitre IV : la chute\ndeux\n## Chapter 12\ntrois\nÉpisode 3\nquatre", Recit,
       "CHAPITRE 1: un\nChapitre IV : la chute: deux\nChapter 12: trois\nÉpisode 3: quatre\n"},
      {"chapitre un n'en est pas un", "Chapitre un\ntexte", Recit, "roman: Chapitre un/texte\n"},
      {"prologue court, prologue long", "Prologue\n\nun\n\nPrologue : où tout commence dans la nuit\ndeux", Recit,
       "Prologue: un//Prologue : où tout commence dans la nuit/deux\n"},
      {"partie isolée", "Partie 2\n\nx\n\nChapitre 1\ny", Recit, "Chapitre 1 <Partie 2>: y\n"},
      {"partie dans le texte", "a\nPartie 2\nb", Recit, "roman: a/Partie 2/b\n"},
      {"numéros seuls", "1\n\nun\n\n2\n\ndeux\n\n*3*\n\ntrois", Recit, "1: un\n2: deux\n3: trois\n"},
      {"numéros seuls dans un script", "1\n\nun\n\n2\n\ndeux", Script, "roman: 1//un//2//deux\n"},
      {"dièses de même niveau", "# Mon roman\n## Un\nu\n## Deux\nd\n## Trois\nt", Recit,
       "Un <Mon roman>: u\nDeux <Mon roman>: d\nTrois <Mon roman>: t\n"},
      {"dièse avant les chapitres", "# Mon roman\nChapitre 1\nun\nChapitre 2\ndeux", Recit,
       "Chapitre 1: un\nChapitre 2: deux\ntitre: Mon roman\n"},
      {"dièse seul en tête", "\n# Mon roman\ntexte", Recit, "roman: # Mon roman/texte\ntitre: Mon roman\n"},
      {"dièse seul trop bas", "a\nb\nc\nd\ne\n# Loin\ntexte", Recit, "roman: a/b/c/d/e/# Loin/texte\n"},
      {"ligne de titre", "Le Titre\n\nChapitre 1\nun", Recit, "Chapitre 1: un\ntitre: Le Titre\n"},
      {"préface d'une phrase", "Il était une fois.\n\nChapitre 1\nun", Recit,
       "roman: Il était une fois.\nChapitre 1: un\n"},
      {"partie puis paragraphe perdu", "Partie 1\n\nperdu\n\nChapitre 1\ngardé", Recit,
       "Chapitre 1 <Partie 1>: gardé\n"},
      {"partie seule devient chapitre", "Partie 1\n\nun\n\nPartie 2\n\ndeux", Recit,
       "Partie 1 <Partie 1>: un\nPartie 2 <Partie 2>: deux\n"},
      {"chapitre vide", "Chapitre 1\nChapitre 2\ntexte", Recit, "Chapitre 2: texte\n"},
      {"notes: rien", "Chapitre 1\nJean : héros", Notes, ""},
      {"que des blancs", " \n\n\t\n", Recit, ""},
  };
  for (const auto& c : cas) EXPECT_EQ(decrire(decouper("roman.txt", c.texte, c.genre)), c.attendu) << c.nom;
}

TEST(Decouper, Scenes) {
  using enum GenreFichier;
  // Three blank lines cut a Recit where two do not, and a Script ignores them; a separator line
  // cuts both. A scene heading with nothing under it disappears with its scene, as "Page 1" does.
  const std::vector<Cas> cas = {
      {"trois lignes vides", "un\n\n\n\ndeux", Recit, "roman: un | deux\n"},
      {"deux lignes vides", "un\n\n\ndeux", Recit, "roman: un///deux\n"},
      {"séparateur", "un\n* * *\ndeux", Recit, "roman: un | deux\n"},
      {"séparateur dans un script", "un\n* * *\ndeux", Script, "roman: un | deux\n"},
      {"trois lignes vides dans un script", "un\n\n\n\ndeux", Script, "roman: un////deux\n"},
      {"en-têtes de scénario", "INT. CUISINE - NUIT\nun\nEXT. RUE - JOUR\ndeux", Script,
       "roman: [INT. CUISINE - NUIT] un | [EXT. RUE - JOUR] deux\n"},
      {"en-tête sans rien dessous", "Page 1\nPage 2\nun", Script, "roman: [Page 2] un\n"},
      {"lignes rognées", "  un  \n\t deux", Recit, "roman: un/deux\n"},
  };
  for (const auto& c : cas) EXPECT_EQ(decrire(decouper("roman.txt", c.texte, c.genre)), c.attendu) << c.nom;
}

// Exactly n words with single spaces and none at the end, so the word counts in the test below are
// exact.
std::string mots(std::size_t n, const std::string& mot) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += (i ? " " : "") + mot;
  return s;
}

TEST(Decouper, LongTexteSansTitreEnMorceaux) {
  std::string texte;
  // Five scenes of 2000 words, each with a word of its own, so that the start of a scene tells
  // which one it is.
  for (int i = 1; i <= 5; ++i) texte += (i > 1 ? "\n* * *\n" : "") + mots(2000, "s" + std::to_string(i));
  const Decoupage d = decouper("le-grand_depart.final.docx", texte, GenreFichier::Recit);
  // ASSERT and not EXPECT, because the lines below index three chapters.
  ASSERT_EQ(d.chapitres.size(), 3u);
  // Scenes are grouped whole: 4000, 4000 and 2000 words.
  const std::vector<std::pair<std::string, std::size_t>> attendu = {
      {"le grand depart.final (1)", 2}, {"le grand depart.final (2)", 2}, {"le grand depart.final (3)", 1}};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(d.chapitres[i].titre, attendu[i].first);
    EXPECT_EQ(d.chapitres[i].scenes.size(), attendu[i].second);
  }
  EXPECT_EQ(d.chapitres[2].scenes[0].texte.substr(0, 3), "s5 ");
  // One scene of more than 6000 words is one chapter, numbered.
  const Decoupage seul = decouper("x", mots(6001, "m"), GenreFichier::Recit);
  ASSERT_EQ(seul.chapitres.size(), 1u);
  EXPECT_EQ(seul.chapitres[0].titre, "x (1)");
  // With a heading, a long section stays whole.
  const Decoupage avec = decouper("x", "Chapitre 1\n" + mots(7000, "m"), GenreFichier::Recit);
  ASSERT_EQ(avec.chapitres.size(), 1u);
  EXPECT_EQ(avec.chapitres[0].titre, "Chapitre 1");
}

TEST(Decouper, TitreDuFichier) {
  // Only the last extension goes, so the dot of "depart.final" stays, while hyphens and
  // underscores become spaces.
  EXPECT_EQ(titre_de_fichier("le-grand_depart.final.docx"), "le grand depart.final");
  EXPECT_EQ(titre_de_fichier("roman.txt"), "roman");
  EXPECT_EQ(titre_de_fichier(".cache"), "");
  EXPECT_EQ(titre_de_fichier("notes"), "notes");
  // An empty file title leaves chapters without a heading untitled.
  EXPECT_EQ(decrire(decouper(".txt", "texte", GenreFichier::Recit)), ": texte\n");
}

TEST(Decouper, VeilleArreteLaDecoupe) {
  std::string texte;
  // About 900 KB, enough work for the cut to ask the Veille a second time.
  for (int i = 0; i < 20000; ++i) texte += "Une ligne de texte assez longue pour compter.\n";
  int questions = 0;
  // Says yes to the first question and no to the second. A final count of 2 shows that nothing was
  // asked after the refusal.
  const zarn::Veille veille([&] { return ++questions < 2; });
  decouper("x", texte, GenreFichier::Recit, veille);
  EXPECT_TRUE(veille.arretee());
  EXPECT_EQ(questions, 2);
}

}  // namespace
