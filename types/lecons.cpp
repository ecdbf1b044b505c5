/*
 * Holds the lesson texts as compile-time tables and answers look-ups on them. Question arrays feed
 * the lessons, lessons feed one array per group, and GROUPES_LECONS gathers the groups through
 * spans, so the walks follow views and copy no text. The order of the tables is itself data:
 * position_lecon and lecon_au_rang both count along it, groups first and then lessons, and moving
 * a lesson renumbers the ones it passes. etapes_ouvertes works apart from the tables, on a list of
 * done flags supplied by the caller.
 */
#include "types/lecons.hpp"

namespace zarn {

namespace {

using Q = std::string_view;

// The question arrays sit at namespace scope because a lesson keeps only a span on its array: the
// storage has to last as long as the table. The span also carries the length, which lets a lesson
// have two or three questions without padding.
constexpr std::array<Q, 3> Q_FAIBLESSE{"Qu'est-ce qui ne va pas chez ton héros au début ?",
                                       "Qui souffre de ce défaut, à part lui ?", "D'où vient ce défaut ?"};
constexpr std::array<Q, 2> Q_BESOIN{"Qu'est-ce que ton héros devrait comprendre sur lui-même ?",
                                    "Qu'est-ce qui changerait pour les autres s'il le comprenait ?"};
constexpr std::array<Q, 3> Q_DESIR{"Que veut obtenir ton héros ?", "À quoi verra-t-on qu'il a réussi ?",
                                   "Que perd-il s'il échoue ?"};
constexpr std::array<Q, 3> Q_ADVERSAIRE{"Qui se met en travers de ton héros ?",
                                        "Que veut cet adversaire, et pourquoi pense-t-il avoir raison ?",
                                        "En quoi ressemble-t-il à ton héros ?"};
constexpr std::array<Q, 2> Q_ALLIE{"Qui aide ton héros ?", "Sur quoi ne sont-ils pas d'accord ?"};
constexpr std::array<Q, 3> Q_FAUX_ALLIE{"Quelqu'un cache-t-il son jeu près de ton héros ?", "Que veut-il vraiment ?",
                                        "Quand le lecteur le découvre-t-il ?"};
constexpr std::array<Q, 3> Q_REGLES{"Qu'est-ce qui est normal dans ton monde, et étrange dans le nôtre ?",
                                    "Quelle règle personne ne peut enfreindre ?",
                                    "Qui profite de cette règle, et qui en souffre ?"};
constexpr std::array<Q, 3> Q_POUVOIRS{"Que permet le pouvoir, concrètement ?", "Qui peut l'avoir, et comment ?",
                                      "Quand le lecteur apprend-il comment il marche ?"};
constexpr std::array<Q, 3> Q_PRIX{"Que coûte le pouvoir à celui qui s'en sert ?",
                                  "Qu'est-ce que le pouvoir ne peut pas faire ?", "Qu'est-ce qui peut l'annuler ?"};
constexpr std::array<Q, 2> Q_PLAN{"Comment ton héros compte-t-il atteindre son but ?",
                                  "Qu'est-ce qui fait rater ce plan ?"};
constexpr std::array<Q, 3> Q_BATAILLE{"Où et comment se règle ton histoire ?", "Qu'est-ce que chacun y défend ?",
                                      "Qu'est-ce que ton héros risque d'y perdre ?"};
constexpr std::array<Q, 2> Q_REVELATION{"Qu'est-ce que ton héros comprend sur lui-même ?",
                                        "Quel geste montre qu'il a changé ?"};
constexpr std::array<Q, 2> Q_EQUILIBRE{"À quoi ressemble la vie de ton héros, après ?",
                                       "Qu'est-ce qui a changé pour de bon dans le monde ?"};
constexpr std::array<Q, 3> Q_ARCS{"Quels sont les grands arcs de ton histoire, dans l'ordre ?",
                                  "Quel est le tournant de ton premier arc ?",
                                  "Qu'est-ce qui a changé à la fin de chaque arc ?"};
constexpr std::array<Q, 3> Q_RYTHME{"Sur quoi se termine ton premier chapitre ?", "Où places-tu tes moments calmes ?",
                                    "Quel moment mérite une grande page ?"};

// The size of a group array is written by hand. A size larger than the list would compile and
// leave a last lesson with an empty key, which the walks would still count; a smaller one is
// refused by the compiler. The five sizes 3, 3, 3, 4 and 2 add up to NOMBRE_LECONS, a separate
// constant in the header, so adding a lesson means changing both.
constexpr std::array<Lecon, 3> HEROS{{
    {"heros.faiblesse", "Sa faiblesse", "Au début, ton héros a un défaut qui lui gâche la vie, et il ne le voit pas.",
     "Le héros qui fait le pitre en classe pour qu'on le regarde enfin.", Q_FAIBLESSE, false},
    {"heros.besoin", "Son besoin",
     "Le besoin, c'est ce que ton héros doit comprendre pour aller mieux. Lui ne le sait pas encore.",
     "Celui qui veut tout faire seul a besoin d'apprendre à compter sur les autres.", Q_BESOIN, false},
    {"heros.desir", "Son désir",
     "Le désir, c'est le but concret que ton héros poursuit. On doit pouvoir dire s'il l'a atteint ou non.",
     "Retrouver le trésor légendaire dont tout le monde parle.", Q_DESIR, false},
}};

// Keys are what lecon_par_cle matches, and the answers are filed under them: a title can be
// reworded freely, but a changed key no longer finds what was stored under the old one.
constexpr std::array<Lecon, 3> AUTRES{{
    {"autres.adversaire", "L'adversaire",
     "Un bon adversaire veut la même chose que ton héros, ou l'en empêche, et il pense avoir raison.",
     "Le héros et son adversaire veulent tous deux la justice, chacun à sa façon.", Q_ADVERSAIRE, false},
    {"autres.allie", "L'allié", "L'allié aide ton héros, et il ose aussi lui dire quand il va trop loin.",
     "L'ami d'enfance qui suit le héros partout, mais qui sait lui dire non.", Q_ALLIE, false},
    {"autres.faux_allie", "Le faux allié",
     "Le faux allié a l'air d'aider ton héros, mais il joue pour l'autre camp. Si tu n'en veux pas, écris-le : "
     "c'est une réponse.",
     "Le mentor souriant dont on découvre trop tard les vrais plans.", Q_FAUX_ALLIE, false},
}};

constexpr std::array<Lecon, 3> MONDE{{
    {"monde.regles", "Les règles du monde",
     "Un monde tient debout quand il obéit à ses propres règles, du début à la fin.",
     "Un monde où l'on n'obtient rien sans donner quelque chose de même valeur.", Q_REGLES, true},
    {"monde.pouvoirs", "Les pouvoirs",
     "Un pouvoir ne peut régler un problème que si le lecteur a compris, avant, comment il marche.",
     "Le lecteur découvre les règles du pouvoir bien avant les grands combats.", Q_POUVOIRS, true},
    {"monde.prix", "Le prix des pouvoirs",
     "Ce qu'un pouvoir ne peut pas faire, et ce qu'il coûte, compte plus que ce qu'il permet.",
     "Un pouvoir qui efface un souvenir à chaque fois qu'on s'en sert.", Q_PRIX, true},
}};

// With nine lessons in the three groups before it, this group covers positions 9 to 12, which are
// ranks 10 to 13.
constexpr std::array<Lecon, 4> HISTOIRE{{
    {"histoire.plan", "Le plan",
     "Le plan, c'est la façon dont ton héros compte gagner. Il ne marche jamais du premier coup.",
     "Entrer dans l'école la plus dure du pays pour approcher son rival.", Q_PLAN, false},
    {"histoire.bataille", "La bataille",
     "La bataille, c'est l'affrontement final avec l'adversaire. Tout ce qui précède y mène.",
     "Le dernier combat, où chacun défend sa façon de voir le monde.", Q_BATAILLE, false},
    {"histoire.revelation", "La révélation",
     "À la fin, ton héros comprend ce qu'il ne voyait pas au début. Ça répond à son défaut de départ.",
     "Celui qui voulait tout faire seul comprend qu'il a gagné grâce aux autres.", Q_REVELATION, false},
    {"histoire.equilibre", "Le nouvel équilibre",
     "Après la bataille, la vie reprend, mais plus comme avant : en mieux, ou en pire.",
     "Le village est le même, mais plus personne ne regarde le héros de travers.", Q_EQUILIBRE, true},
}};

constexpr std::array<Lecon, 2> DECOUPAGE{{
    {"decoupage.arcs", "Les arcs",
     "Un arc est une petite histoire complète en quatre temps : on pose, on développe, un tournant surprend, on "
     "conclut.",
     "Un arc de tournoi : les inscriptions, les combats, l'invité surprise, le vainqueur.", Q_ARCS, true},
    {"decoupage.rythme", "Le rythme",
     "Chaque chapitre finit sur une envie de lire le suivant, et les temps calmes préparent les temps forts.",
     "Un chapitre qui s'arrête pile au moment où la porte s'ouvre.", Q_RYTHME, true},
}};

}  // namespace

// constinit makes the compiler refuse any initialiser that would need to run at start-up, so
// static initialisers elsewhere can read the table whatever their order. The external linkage
// comes from the extern declaration in the header, since a const at namespace scope is otherwise
// local to its file. The numbers 1 to 5 are written by hand and must follow the order of the rows.
constinit const std::array<GroupeLecons, 5> GROUPES_LECONS{{
    {"Le héros", "étapes 1 et 2 : la faiblesse, le besoin, le désir", HEROS, 1},
    {"Les autres", "le réseau de personnages : chacun se définit face au héros", AUTRES, 2},
    {"Le monde", "un pouvoir vaut par ses règles et par son prix", MONDE, 3},
    {"L'histoire", "étapes 4 à 7 : le plan, la bataille, la révélation, le nouvel équilibre", HISTOIRE, 4},
    {"Le découpage", "Le kishōtenketsu et le rythme d'un shonen : poser, développer, surprendre, conclure", DECOUPAGE,
     5},
}};

// Walks the table until the first equal key, at most fifteen comparisons. The result refers to the
// table's own entries, so it stays valid for the whole run, and its lesson can be handed straight
// to position_lecon.
std::optional<LeconTrouvee> lecon_par_cle(std::string_view cle) {
  for (const auto& groupe : GROUPES_LECONS) {
    for (const auto& lecon : groupe.lecons) {
      // The loop variables must stay references: the result binds to them, and with copies it
      // would refer to objects gone at the end of the loop.
      if (lecon.cle == cle) return LeconTrouvee{groupe, lecon};
    }
  }
  return std::nullopt;
}

// Identity is the address, not the content: a copy of a lesson counts as foreign even with the
// same key. For the table's own "monde.prix" the walk passes three lessons in each of the first
// two groups and two in the third, giving 8.
std::size_t position_lecon(const Lecon& cherchee) {
  std::size_t position = 0;
  for (const auto& groupe : GROUPES_LECONS) {
    for (const auto& lecon : groupe.lecons) {
      if (&lecon == &cherchee) return position;
      ++position;
    }
  }
  // Reached after the whole walk, when position has counted every lesson and so equals
  // NOMBRE_LECONS.
  return position;
}

// The result has one flag per input flag, so an empty list gives an empty one. For done flags 1,
// 0, 0, 1, 0 the open flags are 1, 1, 0, 1, 1: the third step is closed because neither it nor the
// second is done, while the fourth stays open by its own flag.
std::vector<bool> etapes_ouvertes(const std::vector<bool>& faites) {
  std::vector<bool> ouvertes(faites.size(), false);
  // The test on i == 0 comes first so that faites[i - 1] is never read with an index wrapped below
  // zero.
  for (std::size_t i = 0; i < faites.size(); ++i) ouvertes[i] = i == 0 || faites[i] || faites[i - 1];
  return ouvertes;
}

// The inverse of position_lecon, shifted by one: the lesson at position p has rank p + 1. Rank 10
// skips the nine lessons of the first three groups and gives "histoire.plan".
std::optional<LeconTrouvee> lecon_au_rang(std::size_t rang) {
  // No lesson would match 0 anyway, as the count is raised before it is compared; leaving here
  // saves the walk.
  if (rang == 0) return std::nullopt;
  std::size_t compte = 0;
  for (const auto& groupe : GROUPES_LECONS)
    for (const auto& lecon : groupe.lecons)
      if (++compte == rang) return LeconTrouvee{groupe, lecon};
  return std::nullopt;
}

}  // namespace zarn
