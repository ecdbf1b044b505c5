// The local parser: the worked examples, clause cutting, politeness words, screen words in six
// languages and the creation readings.
#include <gtest/gtest.h>

#include "serveur/commandes/analyse.hpp"
#include "types/json.hpp"

namespace zarn::test {
namespace {

// The actions of the message as JSON text, or "-" when it is not read locally.
std::string lire(std::string_view message) {
  // The optional stays empty when the parser declines the message as a whole, and no partial list
  // of actions comes back for a half-understood one.
  auto actions = commandes::lire_ordres(message);
  // "-" cannot be mistaken for a reading, because a list of actions is always written starting
  // with "[".
  if (!actions) return "-";
  // The comparison is on exact text, so the expected strings must list their keys in sorted order:
  // "cible", "nom", "outil", with "_coupes" ahead of the letters.
  return json::ecrire(json::Json(*actions));
}

// One message and the exact text that lire must return for it, "-" included.
struct Cas {
  std::string message;
  std::string attendu;
};

void verifier(const std::vector<Cas>& cas) {
  // EXPECT rather than ASSERT lets the remaining rows run after a mismatch. The message is
  // streamed because every row reports the same source line, and without it a failure would not
  // say which row broke.
  for (const auto& x : cas) EXPECT_EQ(lire(x.message), x.attendu) << x.message;
}

// An unquoted name runs to the end of the clause, so "Rin nommé Kai" and "Rin à la plage" stay
// whole. A quoted name stops at its closing mark, which drops "le brave", and an opening « that is
// never closed still gives "Rin".
TEST(Analyse, OrdresSimples) {
  // The "-" rows hold the limits of the local reading: a creation with no name after the kind word
  // or after "nommé", a relation or a fact, a count such as "deux", "ajoute-moi", a question and a
  // plain thank-you. Widening the grammar must leave these rows unread.
  verifier({
      {"crée un personnage nommé Rin", R"([{"nom":"Rin","outil":"creer_personnage"}])"},
      {"peux-tu stp ajoute une idée La mer", R"([{"nom":"La mer","outil":"creer_idee"}])"},
      {"crée un symbole La clé", R"([{"nom":"La clé","outil":"atelier_creer_symbole"}])"},
      {"crée une ère L'âge d'or", R"([{"nom":"L'âge d'or","outil":"monde_creer_ere"}])"},
      {"crée une fiche du monde Port-Cendre", R"([{"nom":"du monde Port-Cendre","outil":"creer_fiche_monde"}])"},
      {"crée un personnage", "-"},
      {"crée un personnage nommé", "-"},
      {"crée une relation entre Rin et Kai", "-"},
      {"crée un fait Le ciel est vert", "-"},
      {"ajoute-moi un personnage Rin", "-"},
      {"crée deux chapitres pour l'arc du tournoi", "-"},
      {"Que penses-tu de Rin ?", "-"},
      {"merci", "-"},
      {"crée un personnage Rin nommé Kai", R"([{"nom":"Rin nommé Kai","outil":"creer_personnage"}])"},
      {"crée un personnage « Rin", R"([{"nom":"Rin","outil":"creer_personnage"}])"},
      {"crée un personnage « Rin » le brave", R"([{"nom":"Rin","outil":"creer_personnage"}])"},
      {"crée un personnage «Rin»", R"([{"nom":"Rin","outil":"creer_personnage"}])"},
      {"crée un personnage Rin à la plage", R"([{"nom":"Rin à la plage","outil":"creer_personnage"}])"},
  });
}

// A chapter or part keeps its level word in the target ("chapitre 3"), while a symbol or idea
// loses it because the tool's name already carries the kind. With no kind word the generic
// renommer_element or supprimer_element is used, and a kind word with nothing behind it becomes
// the target itself. Renaming needs words on both sides of "en". Giving is read only as the thing,
// then "à" or "au", then the person; a pronoun with no earlier clause to refer to gives "-".
TEST(Analyse, RenommerSupprimerDonner) {
  // The new name stays as the author typed it.
  verifier({
      {"renomme le chapitre 3 en Le duel", R"([{"cible":"chapitre 3","nom":"Le duel","outil":"renommer_chapitre"}])"},
      {"renomme le symbole La clé en La lame",
       R"([{"cible":"La clé","nom":"La lame","outil":"atelier_renommer_symbole"}])"},
      {"renomme la partie 2 en L'exil", R"([{"cible":"partie 2","nom":"L'exil","outil":"renommer_partie"}])"},
      {"renomme Kai en « Kaito » !", R"([{"cible":"Kai","nom":"Kaito","outil":"renommer_element"}])"},
      {"renomme Rin", "-"},
      {"renomme en Kai", "-"},
      {"supprime le personnage", R"([{"cible":"personnage","outil":"supprimer_element"}])"},
      {"supprime le symbole La clé", R"([{"cible":"La clé","outil":"atelier_supprimer_symbole"}])"},
      {"supprime le chapitre 2", R"([{"cible":"chapitre 2","outil":"supprimer_chapitre"}])"},
      {"supprime « Rin » !", R"([{"cible":"Rin","outil":"supprimer_element"}])"},
      {"supprime l'idée du marché", R"([{"cible":"du marché","outil":"supprimer_idee"}])"},
      {"donne le pouvoir Feu à Rin", R"([{"outil":"pouvoir_donner","personnage":"Rin","pouvoir":"Feu"}])"},
      {"donne à Rin le pouvoir Feu", "-"},
      {"donne-le à Rin", "-"},
      {"donne Régénération au Forgeron",
       R"([{"outil":"pouvoir_donner","personnage":"Forgeron","pouvoir":"Régénération"}])"},
  });
}

// French punctuation comes after an ordinary space or a no-break one (the interface's own texts
// have the latter), and the words between them read the same. "\x20" is an ordinary space that
// stays one.
TEST(Analyse, EspacesOrdinairesEtInsecables) {
  verifier({
      {"supprime «\x20Rin\x20»\x20!", R"([{"cible":"Rin","outil":"supprimer_element"}])"},
      {"supprime «\u202fRin\u202f»\u202f!", R"([{"cible":"Rin","outil":"supprimer_element"}])"},
      {"supprime «\u00a0Rin\u00a0»\u00a0!", R"([{"cible":"Rin","outil":"supprimer_element"}])"},
      {"renomme\u00a0Kai en\u202fKaito", R"([{"cible":"Kai","nom":"Kaito","outil":"renommer_element"}])"},
      {"crée\u00a0un personnage\u202fnommé Rin", R"([{"nom":"Rin","outil":"creer_personnage"}])"},
  });
}

// "et", "et puis" and the comma cut the message only when the words after them read as an order
// themselves. "Rin et Kai" and "Rin, le brave" therefore remain single names, and "dis bonjour",
// which is no known order, stays inside the symbol's name instead of being lost.
TEST(Analyse, OrdresCoupesEtPronoms) {
  // In the first row the "le" of "donne-le" stands for what the clause before it created: "Boule
  // de feu" is the name in the first action and comes back as "pouvoir" in the second, so clauses
  // have to be read from left to right.
  verifier({
      {"crée le pouvoir Boule de feu et donne-le à Rin",
       R"([{"nom":"Boule de feu","outil":"pouvoir_creer"},{"outil":"pouvoir_donner","personnage":"Rin","pouvoir":"Boule de feu"}])"},
      {"crée un personnage Rin, ajoute une idée La mer",
       R"([{"nom":"Rin","outil":"creer_personnage"},{"nom":"La mer","outil":"creer_idee"}])"},
      {"crée un personnage Rin et puis supprime le symbole Clé",
       R"([{"nom":"Rin","outil":"creer_personnage"},{"cible":"Clé","outil":"atelier_supprimer_symbole"}])"},
      {"crée un personnage Rin et Kai", R"([{"nom":"Rin et Kai","outil":"creer_personnage"}])"},
      {"crée un personnage Rin, le brave", R"([{"nom":"Rin, le brave","outil":"creer_personnage"}])"},
      {"crée un symbole Clé et ouvre la carte du monde",
       R"([{"nom":"Clé","outil":"atelier_creer_symbole"},{"outil":"aller_carte"}])"},
      {"crée un symbole Clé et dis bonjour", R"([{"nom":"Clé et dis bonjour","outil":"atelier_creer_symbole"}])"},
  });
}

// The same screen must come out whatever the language of the verb, the article and the screen
// word: "la carte du monde", "the world map", "el mapa", "die Weltkarte" and "la mappa" all give
// aller_carte. Case and accents do not matter either, as "les Scènes" shows.
TEST(Analyse, EcransDansSixLangues) {
  // Words that name no screen fall back to ouvrir_element, with "la fiche de" taken off the
  // target. A verb alone, or a verb with only an article, leaves no target and is not read.
  verifier({
      {"ouvre la carte du monde", R"([{"outil":"aller_carte"}])"},
      {"va aux idées", R"([{"outil":"aller_idees"}])"},
      {"ouvre le tableau de bord", R"([{"outil":"aller_tableau"}])"},
      {"open the world map", R"([{"outil":"aller_carte"}])"},
      {"show my characters", R"([{"outil":"aller_personnages"}])"},
      {"abre el mapa", R"([{"outil":"aller_carte"}])"},
      {"muestra la línea de tiempo", R"([{"outil":"aller_frise"}])"},
      {"abra a bíblia", R"([{"outil":"aller_bible"}])"},
      {"mostra as configurações", R"([{"outil":"aller_reglages"}])"},
      {"öffne die Weltkarte", R"([{"outil":"aller_carte"}])"},
      {"zeige die Einstellungen", R"([{"outil":"aller_reglages"}])"},
      {"apri la mappa", R"([{"outil":"aller_carte"}])"},
      {"mostrami i personaggi", R"([{"outil":"aller_personnages"}])"},
      {"ouvre les Scènes", R"([{"outil":"aller_scenes"}])"},
      {"ouvre la fiche de Rin", R"([{"cible":"Rin","outil":"ouvrir_element"}])"},
      {"ouvre Rin", R"([{"cible":"Rin","outil":"ouvrir_element"}])"},
      {"ouvre", "-"},
      {"ouvre la", "-"},
  });
}

// A "dans" in an unquoted name can introduce a place or belong to the name, so the action carries
// each reading in "_coupes" and repeats the fields of the first one at its own level. The last
// reading keeps the whole text as the name, with "prep" and "brut" empty and "sur" false.
TEST(Analyse, LecturesDeCreation) {
  // "brut" keeps the words after the preposition as typed, article included ("la branche Feu"),
  // while the field gets the cleaned value ("Feu"). Quotes settle the question: the "dans" inside
  // them stays in the name, and a single reading needs no "_coupes". A sub-branch cannot do
  // without its branch, so it has one reading, or none when the branch is not given. A final
  // "dans" with nothing behind it is part of the name.
  verifier({
      {"crée un pouvoir Boule de feu dans la branche Feu",
       R"([{"_coupes":[{"action":{"branche":"Feu","nom":"Boule de feu","outil":"pouvoir_creer"},"brut":"la branche Feu","prep":"dans","sur":true},{"action":{"nom":"Boule de feu dans la branche Feu","outil":"pouvoir_creer"},"brut":"","prep":"","sur":false}],"branche":"Feu","nom":"Boule de feu","outil":"pouvoir_creer"}])"},
      {"crée un arc Le tournoi dans la partie 2",
       R"([{"_coupes":[{"action":{"nom":"Le tournoi","outil":"creer_arc","partie":"partie 2"},"brut":"la partie 2","prep":"dans","sur":true},{"action":{"nom":"Le tournoi dans la partie 2","outil":"creer_arc"},"brut":"","prep":"","sur":false}],"nom":"Le tournoi","outil":"creer_arc","partie":"partie 2"}])"},
      {"crée une sous-branche Glace dans Eau",
       R"([{"branche":"Eau","nom":"Glace","outil":"pouvoir_creer_sous_branche"}])"},
      {"crée une sous branche Glace dans Eau",
       R"([{"branche":"Eau","nom":"Glace","outil":"pouvoir_creer_sous_branche"}])"},
      {"crée une sous-branche Glace", "-"},
      {"crée une branche dans le système Ki", "-"},
      {"crée un pouvoir « Boule de feu dans la nuit » dans la branche Feu",
       R"([{"branche":"Feu","nom":"Boule de feu dans la nuit","outil":"pouvoir_creer"}])"},
      {"crée un pouvoir Flamme dans la partie 2",
       R"([{"_coupes":[{"action":{"branche":"2","nom":"Flamme","outil":"pouvoir_creer"},"brut":"la partie 2","prep":"dans","sur":true},{"action":{"nom":"Flamme dans la partie 2","outil":"pouvoir_creer"},"brut":"","prep":"","sur":false}],"branche":"2","nom":"Flamme","outil":"pouvoir_creer"}])"},
      {"crée un arc Le tournoi dans", R"([{"nom":"Le tournoi dans","outil":"creer_arc"}])"},
  });
}

// Two prepositions in one message give three readings, and their order matters because the first
// one supplies the action's own fields.
TEST(Analyse, OrdreDesLecturesEtPorteur) {
  auto a = commandes::lire_ordres("crée un pouvoir Boule de feu dans la nuit pour Rin");
  // The next lines dereference the optional, so the test has to stop here when nothing was read.
  ASSERT_TRUE(a);
  std::vector<std::string> noms;
  for (const auto& l : (*a)[0]["_coupes"]) noms.push_back(l["action"]["nom"].get<std::string>());
  // The cut at the last preposition comes first: "pour Rin" is split off, then "dans la nuit", and
  // the uncut name closes the list.
  EXPECT_EQ(noms, (std::vector<std::string>{"Boule de feu dans la nuit", "Boule de feu",
                                            "Boule de feu dans la nuit pour Rin"}));
  // The words after "pour" go to "porteur", where those after "dans" name a place.
  EXPECT_EQ((*a)[0]["_coupes"][0]["action"]["porteur"], "Rin");
  // "pour" makes the reading sure although no kind word stands before "Rin".
  EXPECT_EQ((*a)[0]["_coupes"][0]["sur"], true);

  // The place can change the tool as well as the fields: a branch put inside a branch is a
  // sub-branch.
  auto g = commandes::lire_ordres("crée une branche Glace dans la branche Eau");
  ASSERT_TRUE(g);
  EXPECT_EQ(json::ecrire((*g)[0]["_coupes"][0]["action"]),
            R"({"branche":"Eau","nom":"Glace","outil":"pouvoir_creer_sous_branche"})");
  // Left uncut, the same words create an ordinary branch whose name contains "dans la branche
  // Eau".
  EXPECT_EQ(json::ecrire((*g)[0]["_coupes"][1]["action"]),
            R"({"nom":"Glace dans la branche Eau","outil":"pouvoir_creer_branche"})");
}

// The numbers are positions in the parser's list of kinds, the same ones objet_du_mot returns.
// Inserting a kind in the middle shifts those after it and breaks both halves of this test.
TEST(Analyse, Outils) {
  using commandes::nom_outil_objet;
  EXPECT_EQ(nom_outil_objet("creer", 2), "creer_chapitre");
  EXPECT_EQ(nom_outil_objet("renommer", 4), "renommer_personnage");
  EXPECT_EQ(nom_outil_objet("supprimer", 6), "supprimer_idee");
  // Some kinds put a family name before the verb, so the tool's name cannot be built by simply
  // joining verb and kind.
  EXPECT_EQ(nom_outil_objet("creer", 8), "monde_creer_ere");
  EXPECT_EQ(nom_outil_objet("supprimer", 11), "atelier_supprimer_symbole");
  EXPECT_EQ(nom_outil_objet("creer", 15), "pouvoir_creer_branche");
  EXPECT_EQ(nom_outil_objet("renommer", 7), "renommer_fiche_monde");
  EXPECT_EQ(nom_outil_objet("creer", 7), "creer_fiche_monde");
  // This kind adds nothing after the verb, unlike the branch just above it in the numbering.
  EXPECT_EQ(nom_outil_objet("creer", 16), "pouvoir_creer");
  // A synonym leads to the same kind: 15 is the number whose creation tool is
  // pouvoir_creer_branche.
  EXPECT_EQ(commandes::objet_du_mot("rubrique"), 15);
  // The elided article is removed before the word is looked up.
  EXPECT_EQ(commandes::objet_du_mot("l'arc"), 1);
  EXPECT_EQ(commandes::objet_du_mot("tournoi"), commandes::AUCUN_OBJET);
  EXPECT_EQ(commandes::sans_mot_objet("branche Feu"), "Feu");
  // Only some leading words are dropped; "système" stays, so the text comes back unchanged.
  EXPECT_EQ(commandes::sans_mot_objet("système Ki"), "système Ki");
  // Folding a screen word removes the article, the capitals, the accents and the plural "s", which
  // lets one entry serve several spellings.
  EXPECT_EQ(commandes::plier_ecran("les Scènes"), "scene");
}

}  // namespace
}  // namespace zarn::test
