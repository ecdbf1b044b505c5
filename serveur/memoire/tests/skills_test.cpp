/*
 * Checks the built-in skill documents and the functions that look them up. Each document must
 * follow a fixed layout, a name and a description between --- lines and then a Markdown body,
 * whose headings are compared with STRUCTURES; lignes and titres do the splitting. Other checks
 * cover references between documents, keywords and lookup by name. index_skill gives 0 for an
 * unknown name, which is also the first skill's index, so several checks compare the name found
 * there and not the index alone.
 */
#include "serveur/communs/skills.hpp"

#include <gtest/gtest.h>

#include "kit_test/espaces.hpp"

#include <regex>
#include <string>
#include <vector>

#include "types/texte.hpp"

using namespace zarn;

namespace {

// A heading as "#" repeated by level, one space, the text.
struct Attendu {
  // Compared with table_skills() at the same index, so the entries of STRUCTURES must keep the
  // table's order.
  std::string_view nom;
  // The list is complete: a heading added, removed, renamed or moved in a document must be changed
  // here as well.
  std::vector<std::string> titres;
};

// The title, then the sections in order (### for the sections inside the one above).
const std::vector<Attendu> STRUCTURES{
    {"respect-de-l-auteur",
     {"# Respect de l'auteur", "## Pourquoi ce skill existe", "## Les trois sortes de contenu",
      "## La conduite à tenir", "### 1. Reformule avant de conseiller", "### 2. Pars de l'existant",
      "### 3. Adapte, ne remplace pas", "### 4. Propose à part, et plusieurs pistes", "### 5. Nomme la règle",
      "### 6. Laisse-lui le dernier mot", "### 7. Le canon ne se touche pas",
      "### 8. N'écris pas à sa place sans demande", "### 9. Ne bouche pas les trous en silence", "## Comment le dire",
      "## Exemples", "## Vérification avant d'envoyer"}},
    {"pedagogie-debutant",
     {"# Pédagogie pour un auteur qui débute", "## À qui tu parles", "## L'explication dans l'action",
      "### Règles de l'explication", "## Les exemples", "## Les mini-cours", "### Quand en proposer un",
      "### La forme d'un mini-cours", "### Ce qu'il en reste", "## Le format des réponses",
      "## Vérifier qu'il a compris", "## Quand il n'est pas d'accord avec une règle", "## Pièges à éviter"}},
    {"seance-de-travail",
     {"# La séance de travail", "## Comment l'auteur travaille", "## Les quatre temps", "### 1. Ouverture",
      "### 2. Le vrac — écouter, rebondir, creuser", "### 3. Le carnet de séance", "### 4. Le récap final",
      "## Après le récap", "## Exemple de vrac", "## Cas particuliers"}},
    {"memoire-et-continuite",
     {"# Mémoire et continuité", "## Pourquoi ce skill existe", "## Ce que contient la mémoire de Zarn",
      "## Le statut d'une information", "## La conduite à tenir", "### 1. Regarde avant de proposer",
      "### 2. Cite l'endroit", "### 3. Précise le moment", "### 4. Signale, ne tranche pas",
      "### 5. Dis « je ne trouve pas »", "### 6. Propose de noter, n'écris pas", "### 7. Rappelle au bon moment",
      "## Exemples", "## Vérification avant d'envoyer"}},
    {"import-existant",
     {"# Reprendre un projet existant", "## Pourquoi c'est délicat", "## Les trois règles de l'import",
      "## Les trois sources", "### 1. Les notes", "### 2. Les conversations avec une IA",
      "### 3. Ce qui est dans sa tête", "## Le statut de ce qui est importé", "## Le rapport de départ",
      "## Vérifications avant de rendre le rangement", "## Pièges à éviter"}},
    {"tovik-structure",
     {"# Structure selon Tovik", "## À quoi sert ce skill", "## Les 7 étapes clés",
      "### Les trois points que les débutants ratent", "## Les 22 étapes", "## Adapter Tovik au manga en série",
      "## Comment faire un diagnostic", "### Forme du diagnostic", "## Expliquer à un débutant", "## Pièges à éviter",
      "## Limites de la méthode"}},
    {"tovik-personnages",
     {"# Personnages selon Tovik", "## L'idée centrale", "## Le héros : ce qu'il faut savoir sur lui",
      "### Le héros qui ne change pas", "## L'adversaire", "## La toile des personnages",
      "### L'opposition à quatre coins", "### Les doublons", "## L'argument moral : le thème par les personnages",
      "## Comment faire un diagnostic", "### Forme du diagnostic", "## Expliquer à un débutant", "## Pièges à éviter",
      "## Compléments utiles"}},
    {"structures-complementaires",
     {"# Structures complémentaires", "## Pourquoi plusieurs méthodes", "## Les quinze temps — où placer chaque moment",
      "## Le voyage du héros — la quête", "## Kishōtenketsu — construire sans conflit", "## Jo-ha-kyū — le rythme",
      "## Promesse, progrès, récompense", "## Comment t'en servir"}},
    {"scene-et-dramaturgie",
     {"# Scène et dramaturgie", "## Ce que fait une scène", "## Le test de base : cinq questions",
      "## La valeur qui bascule, et l'écart", "## Protagoniste, objectif, obstacles", "## Montrer plutôt que dire",
      "## Autres réglages", "## Forme du diagnostic", "## Pièges à éviter"}},
    {"personnage-manga",
     {"# Le personnage de manga", "## Ce que ce skill ajoute à Tovik", "## Le personnage d'abord",
      "### Ses trois conseils de conception", "## Connaître son personnage à fond", "## La voix du personnage",
      "## L'évolution au fil de la série", "## Forme du diagnostic", "## Pièges à éviter"}},
    {"script-case-par-case",
     {"# Le script case par case", "## Ce que Zarn fait, et ne fait pas", "## La forme du script",
      "## Les règles du découpage", "## Le rythme d'un chapitre", "## Dialogues et texte",
      "## Passer d'une scène à des pages", "## Vérifications automatiques", "## Numérotation des pages"}},
    {"systeme-de-pouvoirs",
     {"# Le système de pouvoirs", "## Pourquoi c'est sensible", "## Les trois lois de la magie",
      "### Première loi — ce que le lecteur comprend", "### Deuxième loi — les limites comptent plus que les pouvoirs",
      "### Troisième loi — approfondir avant d'ajouter", "## Système dur, système doux",
      "## La fiche d'un système de pouvoirs", "## Vérifier une scène", "## Les problèmes classiques, et des pistes",
      "## Pièges à éviter"}},
    {"univers-coherence",
     {"# Univers et cohérence", "## Deux rôles", "## Les principes", "### Le monde sert l'histoire", "### L'iceberg",
      "### La cohérence interne", "### Les conséquences en chaîne", "### Révéler sans déballer",
      "### Le monde porte le thème", "## Les fiches d'univers", "## Le gardien de cohérence",
      "### Ce que tu surveilles", "### Deux chronologies à ne pas confondre", "### Comment signaler",
      "### Le grand diagnostic", "## Aider à enrichir l'univers", "## Pièges à éviter"}},
    {"rythme-feuilleton",
     {"# Le rythme du feuilleton", "## Ce que ce skill ajoute", "## Les quatre échelles", "## La vie d'un arc",
      "## Durée d'un arc", "## Arcs majeurs et arcs courts", "## Fin de chapitre et fin de tome",
      "## Escalader sans gonfler la puissance", "## Le plan de série",
      "## Garder le fil sur des centaines de chapitres", "## Pièges à éviter"}},
    {"mystere-et-indices",
     {"# Mystères et indices", "## Ce que ce skill ajoute", "## Mystère ou suspense : choisir",
      "## Le fusil chargé, dans les deux sens", "## Jouer loyal avec le lecteur", "## La fausse piste",
      "## Le rythme des révélations sur une longue série", "## Le registre des questions ouvertes",
      "## Vérifier une révélation avant qu'elle tombe", "## Pièges à éviter"}},
    {"antagonistes-et-conflit",
     {"# Antagonistes et conflit", "## Ce que ce skill ajoute à Tovik",
      "## Une histoire vaut ce que vaut son opposition", "### Le héros doit partir perdant",
      "### L'opposition n'est pas toujours une personne", "## Le conflit à plusieurs niveaux",
      "## L'antagoniste : les questions à poser", "### « Il a raison » : jusqu'où ?", "## Les rivaux",
      "### Le passage de rival à allié", "## L'escalade du conflit", "## Forme du diagnostic", "## Pièges à éviter"}},
    {"theme-et-message",
     {"# Thème et message", "## Ce que ce skill ajoute à Tovik", "## Le thème se découvre, il ne se décrète pas",
      "### Où le chercher dans le manga de l'auteur", "## Formuler le thème en une phrase", "## Le débat moral",
      "## Faire porter le thème sans prêcher", "## Le thème sur une longue série", "## Thèmes typiques en manga",
      "## Pièges à éviter"}},
    {"genres-manga",
     {"# Les genres du manga", "## À quoi sert ce skill", "## D'abord : public n'est pas genre", "## Les publics",
      "### Le shōnen en détail", "## Les genres", "## Surprendre sans trahir", "## Mélanger les genres",
      "## Comment t'en servir", "## Pièges à éviter"}},
};

// Cuts at each line feed and keeps empty lines. A final line feed gives one more empty string: for
// "a\n", debut goes from 0 to 2, which equals the size, so the loop runs once more and the result
// is "a" and "". An empty text gives a single empty line.
std::vector<std::string> lignes(std::string_view texte) {
  std::vector<std::string> sortie;
  std::size_t debut = 0;
  while (debut <= texte.size()) {
    std::size_t fin = texte.find('\n', debut);
    // Without this, fin + 1 would wrap from npos to 0 and the loop would start again at the
    // beginning.
    if (fin == std::string_view::npos) fin = texte.size();
    sortie.emplace_back(texte.substr(debut, fin - debut));
    debut = fin + 1;
  }
  return sortie;
}

// The Markdown headings of the body, fenced blocks left out.
std::vector<std::string> titres(const std::vector<std::string>& ls) {
  // One to six #, exactly one space, then a visible character: "#x" is not a heading, nor is a
  // line with two spaces after the #.
  static const std::regex titre("^#{1,6} \\S.*$");
  std::vector<std::string> sortie;
  bool cloture = false;
  for (const auto& l : ls) {
    // Opening and closing fences are not told apart, so each one flips the state; a language tag
    // after the backticks changes nothing.
    if (l.starts_with("```")) {
      cloture = !cloture;
      continue;
    }
    if (!cloture && std::regex_match(l, titre)) sortie.push_back(l);
  }
  // An odd number of fences would hide the headings after the last one; this names the cause
  // beside the list mismatch. The check is not fatal, so the list is still returned.
  EXPECT_FALSE(cloture) << "bloc de code non refermé";
  return sortie;
}

}  // namespace

TEST(Skills, StructureDesDixHuitDocuments) {
  const auto table = table_skills();
  // Stops the test on a mismatch, because the loop reads STRUCTURES with the table's index.
  ASSERT_EQ(table.size(), STRUCTURES.size());
  // A bracketed skill-like name: lower-case words joined by hyphens.
  static const std::regex renvoi("\\[([a-z]+(?:-[a-z]+)+)\\]");
  for (std::size_t i = 0; i < table.size(); ++i) {
    const Skill& s = table[i];
    SCOPED_TRACE(std::string(s.nom));
    EXPECT_EQ(s.nom, STRUCTURES[i].nom);
    // Fatal, as are the line count and prefix checks below, because the later steps rely on them.
    // One such failure leaves the remaining skills unchecked.
    ASSERT_FALSE(s.document.empty()) << "document absent";
    EXPECT_FALSE(s.resume.empty());

    const auto ls = lignes(s.document);
    ASSERT_GE(ls.size(), 6u);
    EXPECT_EQ(ls[0], "---");
    EXPECT_EQ(ls[1], "name: " + std::string(s.nom));
    ASSERT_TRUE(ls[2].starts_with("description: "));
    // Sizes are in bytes: the prefix takes 13, so the line needs at least 54, which leaves 41 or
    // more for the description.
    EXPECT_GT(ls[2].size(), std::string_view("description: ").size() + 40);
    // description_skill trims spaces at both ends and substr(13) does not, so a document must have
    // exactly one space before its description and none after it.
    EXPECT_EQ(description_skill(s.document), ls[2].substr(13));
    EXPECT_EQ(ls[3], "---");
    EXPECT_EQ(ls[4], "");
    EXPECT_TRUE(ls[5].starts_with("# ")) << "le titre doit ouvrir le corps";
    // The front matter lines pass through titres too, but none of them has the form of a heading.
    EXPECT_EQ(test::espaces_ordinaires(titres(ls)), test::espaces_ordinaires(STRUCTURES[i].titres));

    // The regex iterator keeps iterators into this string, so the copy must outlive the loop.
    const std::string texte(s.document);
    // The pattern needs at least one hyphen: a bracketed single word is ignored, while
    // [seance-de-travail] is caught, with the bare name in group 1.
    for (std::sregex_iterator it(texte.begin(), texte.end(), renvoi), fin; it != fin; ++it) {
      const std::string cite = (*it)[1];
      // An unknown name resolves to index 0, so [foo-bar] would be compared with
      // respect-de-l-auteur and fail, while a reference to that first skill passes.
      EXPECT_TRUE(cite == table[index_skill(cite)].nom) << "renvoi vers un skill inconnu : " << cite;
    }
  }
}

TEST(Skills, DocumentsEmbarquesEtMotsCles) {
  // Every built-in file is a skill of the table, once.
  EXPECT_EQ(documents_integres().size(), NOMBRE_SKILLS);
  // A document whose name is not in the table would resolve to entry 0 and show up as a name
  // mismatch.
  for (const auto& d : documents_integres()) EXPECT_EQ(table_skills()[index_skill(d.nom)].nom, d.nom);
  // Keywords are plain ASCII and already in the form the author's message is folded to.
  for (const Skill& s : table_skills()) {
    for (std::string_view mot : s.mots_cles) {
      SCOPED_TRACE(std::string(s.nom) + " : " + std::string(mot));
      EXPECT_FALSE(mot.empty());
      // char may be signed, in which case a byte of an accented letter is negative and would pass
      // a plain comparison with 0x80; the cast makes it 128 or more.
      for (char c : mot) EXPECT_TRUE(static_cast<unsigned char>(c) < 0x80);
      EXPECT_EQ(plier_mots_cles(mot), mot);
    }
  }
  // Entry 0 must have no keywords; the loop above does not require the others to have some.
  EXPECT_TRUE(table_skills()[0].mots_cles.empty());
}

TEST(Skills, IndexEtDocuments) {
  // The round trip also shows that names are unique: with two equal names, index_skill would give
  // one index for both and one of the two checks would fail.
  for (std::size_t i = 0; i < NOMBRE_SKILLS; ++i) EXPECT_EQ(index_skill(table_skills()[i].nom), i);
  // The match is exact: a capital, a trailing space or an empty name is not found. Since 0 is a
  // valid index too, a caller has to compare names to tell the first skill from an unknown one.
  for (std::string_view inconnu : {"", "Genres-manga", "genres-manga ", "inconnu"}) EXPECT_EQ(index_skill(inconnu), 0u);

  const std::vector<std::string_view> noms{"respect-de-l-auteur", "inconnu", "genres-manga"};
  // Unlike index_skill, this drops an unknown name instead of falling back to entry 0: three names
  // give two documents.
  const auto docs = documents_skills(noms);
  ASSERT_EQ(docs.size(), 2u);
  EXPECT_EQ(docs[0].first, "respect-de-l-auteur");
  EXPECT_EQ(docs[0].second, table_skills()[0].document);
  EXPECT_EQ(docs[1].first, "genres-manga");
  // genres-manga is the last of the eighteen entries, hence 17; adding a skill before it moves
  // this index.
  EXPECT_EQ(docs[1].second, table_skills()[17].document);
  EXPECT_TRUE(documents_skills(std::vector<std::string_view>{}).empty());
}

TEST(Skills, LigneDeDescription) {
  struct Cas {
    std::string_view document;
    std::string_view attendu;
  };
  // Spaces around the text and a carriage return are dropped, the key counts only at the start of
  // a line, the first such line wins, and a missing or empty description gives an empty string.
  // The front matter is not required: the last case has no --- line and still gives "premiere".
  for (const auto& c : std::vector<Cas>{
           {"---\nname: x\ndescription:   Une ligne.  \n---\n\n# Titre\n", "Une ligne."},
           {"---\r\nname: x\r\ndescription: Avec retour\r\n---\r\n", "Avec retour"},
           {"# description: pas en tête de ligne\n", ""},
           {"---\nname: x\n---\n", ""},
           {"description:", ""},
           {"a\ndescription: premiere\ndescription: seconde", "premiere"},
       }) {
    EXPECT_EQ(description_skill(c.document), c.attendu) << c.document;
  }
}
