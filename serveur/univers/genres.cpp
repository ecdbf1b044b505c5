/*
 * Holds the questions asked for each kind of lore sheet and turns stored words into kinds and link
 * natures. A kind's number is its index in QUESTIONS, so the enum and that table must stay in
 * step. The keys are what a sheet's answers are filed under: changer_fiche_lore keeps only keys
 * found here, and lire_reponses_fiche matches array-form answers to the first four by position.
 * Reading a word never fails: an unknown kind becomes a place, an unknown link nature becomes
 * Autre.
 */
#include "serveur/univers/genres.hpp"

namespace zarn::univers {

namespace {

// The first text of an entry is the key its answer is stored under, the second is the wording.
// Rewording touches no stored answer; renaming or removing a key makes the next change of a sheet
// drop what was stored under the old one.
constexpr QuestionLore REGION[] = {
    {"relief", "Quel relief : montagnes, plaines, côtes, îles ?", true},
    {"climat", "Quel climat, quelles saisons ?", true},
    {"habitants", "Qui y vit, et de quoi vit-on ?", true},
    {"frontieres", "Où s'arrête-t-elle ? Qui est de l'autre côté ?", false},
    {"ressources", "Qu'est-ce qu'on y trouve de rare ?", false},
    {"danger", "Qu'est-ce qui y est dangereux ?", false},
    {"histoire", "Quelle histoire peut y commencer ?", false},
};
// One of the seven kinds with an array form: elements 0 to 3 go to but, chef, allies and regle.
// Reordering those four would file stored answers under the wrong question; the array form never
// reaches the later ones.
constexpr QuestionLore FACTION[] = {
    {"but", "Que veut cette faction, au fond ?", true},
    {"chef", "Qui la dirige, et comment ?", true},
    {"allies", "Qui sont ses alliés et ses ennemis ?", false},
    {"regle", "Quelle règle ne faut-il jamais enfreindre chez elle ?", true},
    {"moyens", "Comment garde-t-elle son pouvoir (argent, armée, peur, foi) ?", false},
    {"fondation", "En quelle année est-elle née ? (un nombre)", false},
    {"faille", "Quelle faiblesse cache-t-elle ?", false},
};
constexpr QuestionLore PEUPLE[] = {
    {"signe", "À quoi reconnaît-on ce peuple ou cette espèce ?", true},
    {"habitat", "Où vit-il, et comment ?", true},
    {"valeurs", "Qu'est-ce qui compte le plus pour lui ?", true},
    {"blessure", "Quelle blessure ou quel conflit porte-t-il ?", false},
    {"corps", "Qu'a-t-il de différent dans son corps ou ses capacités ?", false},
    {"langue", "Quelle langue parle-t-il ?", false},
    {"regard", "Comment les autres le voient-ils ?", false},
};
// Not a kind that forme_tableau_connue accepts, so an array stored under it gives no answers and
// the order here decides nothing about stored ones.
constexpr QuestionLore CULTURE[] = {
    {"politesse", "Qu'est-ce qui est poli, et qu'est-ce qui est honteux ?", true},
    {"fete", "Quelle fête, quel rite de passage ?", true},
    {"art", "Comment s'habille-t-on, que mange-t-on, quel art ?", true},
    {"tabou", "Quel tabou ne faut-il jamais briser ?", false},
    {"famille", "Comment fonctionne une famille ?", false},
    {"choc", "Qu'est-ce qui choque un étranger en arrivant ?", false},
};
// An array of seven texts still fills only croyance to verite; mythe, peur and fondation can be
// answered by key alone.
constexpr QuestionLore RELIGION[] = {
    {"croyance", "Qu'est-ce que les fidèles croient ?", true},
    {"rites", "Quels rites ou quels interdits ?", true},
    {"serviteurs", "Qui la sert, qui la combat ?", false},
    {"verite", "Qu'est-ce qui est vrai, et qu'est-ce qui est un mensonge ?", true},
    {"mythe", "Quel mythe raconte-t-on (création, fin du monde) ?", false},
    {"peur", "À quelle peur répond-elle ?", false},
    {"fondation", "En quelle année est-elle née ? (un nombre)", false},
};
constexpr QuestionLore LANGUE[] = {
    {"sons", "À quoi ressemble-t-elle à l'oreille (sons doux, durs, mots longs) ?", true},
    {"noms", "Comment se forment les noms ? Donne des exemples.", true},
    {"locuteurs", "Qui la parle ?", true},
    {"mere", "De quelle langue vient-elle ?", false},
    {"mots", "Trois mots importants et leur sens ?", false},
    {"ecriture", "Comment s'écrit-elle ?", false},
};
// A key has to be unique only inside its own table: qui also appears under TECHNOLOGIE, MAGIE and
// EVENEMENT, but a sheet has one kind. Twice in the same table, it would make two questions share
// one answer.
constexpr QuestionLore ECONOMIE[] = {
    {"ressource", "Quelle ressource compte le plus ?", true},
    {"qui", "Qui la produit, qui la contrôle ?", true},
    {"echange", "Comment échange-t-on (monnaie, troc, dette) ?", true},
    {"rarete", "Qu'est-ce qui manque, et pour quoi se bat-on ?", false},
    {"routes", "Par où passent les marchandises ?", false},
    {"crise", "Que se passerait-il si elle venait à manquer ?", false},
};
constexpr QuestionLore TECHNOLOGIE[] = {
    {"quoi", "Qu'est-ce que cette technologie permet ?", true},
    {"qui", "Qui l'a, qui ne l'a pas ?", true},
    {"prix", "Quel est son prix ou son danger ?", true},
    {"origine", "D'où vient-elle ?", false},
    {"change", "Qu'est-ce qu'elle change à la guerre ou au voyage ?", false},
    {"limite", "Qu'est-ce qu'elle ne peut PAS faire ?", false},
};
// The array form reads up to index 3 without asking this table's length, so the kinds that have
// that form need at least four questions.
constexpr QuestionLore MAGIE[] = {
    {"qui", "Qui peut s'en servir, et comment l'apprend-on ?", true},
    {"quoi", "Qu'est-ce qu'elle permet de faire ?", true},
    {"prix", "Quel est son prix ou sa limite ?", true},
    {"abus", "Que se passe-t-il quand on en abuse ?", false},
    {"regard", "Comment le monde voit-il ceux qui l'utilisent ?", false},
    {"savent", "Qui en connaît les vraies règles ?", false},
};
// createur holds second place although its flag is false. Grouping the true entries first would
// move it from index 1, and the second element of an array-form row would go to pouvoir.
constexpr QuestionLore OBJET[] = {
    {"aspect", "À quoi ressemble cet objet ?", true},
    {"createur", "Qui l'a fabriqué, et pourquoi ?", false},
    {"pouvoir", "Quel pouvoir ou quelle valeur a-t-il ?", true},
    {"ou", "Où est-il aujourd'hui, et qui le cherche ?", true},
    {"prix", "Que coûte-t-il à celui qui l'utilise ?", false},
    {"histoire", "Quelle histoire peut-il lancer ?", false},
};
// These describe a sheet of kind EVENEMENT, not a row of lore_evenement: annee is a text among the
// answers here, a number there.
constexpr QuestionLore EVENEMENT[] = {
    {"quoi", "Que s'est-il passé ?", true},
    {"qui", "Qui y a pris part ?", true},
    {"suites", "Qu'est-ce que ça a changé pour toujours ?", true},
    {"recit", "Comment le raconte-t-on aujourd'hui ?", false},
    {"annee", "En quelle année ? (un nombre)", false},
    {"cicatrices", "Quelles traces en reste-t-il (ruines, haines, lois) ?", false},
};
// The "(un nombre)" is part of the wording; naissance and mort are kept as texts like the other
// answers.
constexpr QuestionLore PERSONNAGE[] = {
    {"role", "Quel rôle joue-t-il dans le monde ?", true},
    {"origine", "D'où vient-il ?", true},
    {"attache", "À quel groupe ou quel lieu est-il attaché ?", false},
    {"sait", "Que sait-il que les autres ignorent ?", true},
    {"naissance", "Année de naissance ? (un nombre)", false},
    {"mort", "Année de mort, s'il est mort ? (un nombre)", false},
};
// Also serves sheets whose stored kind is unknown, since they read as places: changing such a
// sheet keeps only the keys listed here.
constexpr QuestionLore LIEU[] = {
    {"apparence", "À quoi ressemble ce lieu au premier regard ?", true},
    {"habitants", "Qui y vit, qui le dirige ?", true},
    {"enjeu", "Qu'est-ce qui le rend dangereux ou précieux ?", true},
    {"evenement", "Quel événement important s'y est passé ?", false},
    {"sens", "Ce qu'on y entend, ce qu'on y sent (pour le dessin) ?", false},
    {"fondation", "En quelle année a-t-il été fondé ? (un nombre)", false},
    {"histoire", "Quelle histoire ce lieu peut-il lancer ?", false},
};

// In the order of GenreLore.
constexpr std::span<const QuestionLore> QUESTIONS[] = {REGION,    FACTION,    PEUPLE,      CULTURE, RELIGION,
                                                       LANGUE,    ECONOMIE,   TECHNOLOGIE, MAGIE,   OBJET,
                                                       EVENEMENT, PERSONNAGE, LIEU};
// Stops the build when a kind is added without its table, which would let questions_du_genre read
// past the end. It compares counts, not order: two swapped entries still compile, so the order has
// to be checked by eye.
static_assert(std::size(QUESTIONS) == TableCles<GenreLore>::cles.size());

// The nine stored words are the shared vocabulary's, in the same order.
static_assert(TableCles<NatureLienLore>::cles.size() + 1 == TableCles<NatureLien>::cles.size());

}  // namespace

GenreLore lire_genre_lore(std::string_view texte) { return valeur_de_cle<GenreLore>(texte).value_or(GenreLore::Lieu); }

// The index is not checked, so genre must be a real enumerator, as lire_genre_lore gives. The span
// views a table that lives as long as the program, so it may be kept.
std::span<const QuestionLore> questions_du_genre(GenreLore genre) { return QUESTIONS[static_cast<std::size_t>(genre)]; }

NatureLien lire_nature_lien(std::string_view texte) {
  const auto n = lire_nature_lien_lore(texte);
  // The cast carries the number over: the third nature of one enum becomes the third of the other.
  // That holds only while both list the shared words in the same order; the assertion above checks
  // the counts, 9 + 1 = 10, and not the order.
  return n ? static_cast<NatureLien>(*n) : NatureLien::Autre;
}

}  // namespace zarn::univers
