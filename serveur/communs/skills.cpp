/*
 * Joins a fixed catalogue of skills to the Markdown documents built into the program and answers
 * lookups by name or position. The keyword lists feed CATALOGUE, and skills() combines each entry
 * with the text that document_integre finds under the same name. That combined table is made once
 * and then shared by table_skills and documents_skills, while index_skill reads the catalogue
 * directly. Both tables keep the same order, so a position found in one is valid in the other.
 */
#include "serveur/communs/skills.hpp"

#include <algorithm>
#include <array>

#include "types/casse.hpp"

namespace zarn {

namespace {

using namespace std::string_view_literals;

// The type and size are spelled out because an empty list gives the compiler nothing to deduce
// them from. With no keyword, this skill can't be found by its words; it is at index 0, which goes
// into every system message anyway.
constexpr std::array<std::string_view, 0> MOTS_0{};
// Keywords are stored already folded, in lower case and without accents, since they are compared
// with folded text. An accent or a capital added here would keep the entry from matching.
constexpr std::array MOTS_1{"c'est quoi"sv, "pourquoi"sv, "explique"sv, "comprends pas"sv, "apprendre"sv, "cours"sv};
constexpr std::array MOTS_2{"seance"sv, "en vrac"sv, "range"sv, "c'est bon"sv, "j'ai fini"sv, "recap"sv};
// Some entries are deliberately cut short, because a keyword counts when it starts a word:
// "coheren" covers both "cohérent" and "cohérence". "contredit" needs its own entry, since it does
// not begin with "contradi".
constexpr std::array MOTS_3{"souvien"sv,   "on avait dit"sv, "c'est note"sv,    "deja decide"sv, "deja dit"sv,
                            "ca colle"sv,  "colle avec"sv,   "j'avais ecrit"sv, "coheren"sv,     "contradi"sv,
                            "contredit"sv, "continuite"sv,   "rappelle"sv,      "bible"sv,       "canon"sv};
constexpr std::array MOTS_4{"import"sv, "mes notes"sv, "fichier"sv, "chatgpt"sv, "j'ai deja beaucoup"sv,
                            "coller"sv, "copier"sv};
constexpr std::array MOTS_5{"structure"sv,      "trame"sv,    "tient debout"sv,
                            "debut"sv,          "milieu"sv,   "fin de l'histoire"sv,
                            "il manque quoi"sv, "intrigue"sv, "plan de l'histoire"sv};
constexpr std::array MOTS_6{"personnage"sv, "faiblesse"sv, "besoin"sv,         "desir"sv, "fantome"sv,
                            "relation"sv,   "plat"sv,      "ressemble trop"sv, "heros"sv, "heroine"sv};
constexpr std::array MOTS_7{"voyage du heros"sv, "kishotenketsu"sv, "jo-ha-kyu"sv,    "ou placer"sv,
                            "pas de mechant"sv,  "sans conflit"sv,  "quinze temps"sv, "douze etapes"sv};
constexpr std::array MOTS_8{"scene"sv, "molle"sv,   "bavard"sv, "tension"sv,
                            "enjeu"sv, "inutile"sv, "prepar"sv, "dialogue"sv};
constexpr std::array MOTS_9{"marquant"sv,        "on l'oublie"sv, "apparence"sv,  "tenue"sv,   "manie"sv,
                            "facon de parler"sv, "design"sv,      "silhouette"sv, "charisme"sv};
constexpr std::array MOTS_10{"page"sv,       "case"sv,        "decoupage"sv, "script"sv,
                             "storyboard"sv, "cliffhanger"sv, "planche"sv};
// Short stems reach further than they look: "magi" takes in "magie" and "magique", and "sort" also
// takes in "sortie". Weigh such neighbours before shortening an entry.
constexpr std::array MOTS_11{"pouvoir"sv,        "technique"sv, "magi"sv, "sort"sv,      "niveau de puissance"sv,
                             "transformation"sv, "limite"sv,    "cout"sv, "plus fort"sv, "energie"sv,
                             "chakra"sv,         "aura"sv};
// "coheren", "contradi" and "contredit" also stand in MOTS_3, so one word of the author's can
// point to two skills. Lists need not be disjoint.
constexpr std::array MOTS_12{"monde"sv,     "lore"sv,    "lieu"sv,  "peuple"sv,     "faction"sv,
                             "religion"sv,  "royaume"sv, "ville"sv, "coheren"sv,    "contradi"sv,
                             "contredit"sv, "date"sv,    "age"sv,   "geographie"sv, "carte"sv};
constexpr std::array MOTS_13{"arc suivant"sv,
                             "nouvel arc"sv,
                             "arc"sv,
                             "traine"sv,
                             "trop long"sv,
                             "tome"sv,
                             "hebdo"sv,
                             "suite"sv,
                             "fin de la serie"sv,
                             "filler"sv,
                             "ou va mon histoire"sv,
                             "rythme"sv};
constexpr std::array MOTS_14{"secret"sv,          "mystere"sv,     "revelation"sv,   "retournement"sv,
                             "traitre"sv,         "indice"sv,      "fausse piste"sv, "se devine"sv,
                             "identite cachee"sv, "passe cache"sv, "twist"sv};
constexpr std::array MOTS_15{"mechant"sv,
                             "ennemi"sv,
                             "rival"sv,
                             "antagoniste"sv,
                             "boss"sv,
                             "adversaire"sv,
                             "organisation adverse"sv,
                             "manque de tension"sv,
                             "trop faible"sv,
                             "pas credible"sv,
                             "conflit"sv};
constexpr std::array MOTS_16{
    "theme"sv,           "message"sv,         "sens"sv, "ce que je veux dire"sv, "morale"sv, "valeur"sv,
    "ca raconte rien"sv, "pourquoi j'ecris"sv};
constexpr std::array MOTS_17{"genre"sv, "shonen"sv, "seinen"sv,  "shojo"sv,   "josei"sv,  "kodomo"sv,    "isekai"sv,
                             "mecha"sv, "sport"sv,  "horreur"sv, "romance"sv, "cliche"sv, "surprendre"sv};

// Holds views only. They point to string literals and to the constant lists above, which last as
// long as the program, so copying them into a Skill is sound.
struct Entree {
  std::string_view nom;
  std::string_view resume;
  std::span<const std::string_view> mots_cles;
};

// The order is part of the contract: the first two entries go into every system message, and
// index_skill hands out these positions. Each name must equal its document's name byte for byte,
// or the skill ends up with an empty document. An entry too many does not compile, but one too few
// leaves a last record with an empty name, so change NOMBRE_SKILLS together with the list.
constexpr std::array<Entree, NOMBRE_SKILLS> CATALOGUE{{
    {"respect-de-l-auteur", "Toujours : l'auteur décide, l'agent propose.", MOTS_0},
    {"pedagogie-debutant", "Toujours : expliquer une règle simplement, avec un exemple.", MOTS_1},
    {"seance-de-travail", "Pendant une séance d'idées en vrac et au récap.", MOTS_2},
    {"memoire-et-continuite",
     "Dès que la réponse s'appuie sur ce qui est déjà écrit : citer la source, ne rien inventer.", MOTS_3},
    {"import-existant", "Quand l'auteur apporte des notes ou des conversations d'une autre IA.", MOTS_4},
    {"tovik-structure", "Structure d'une histoire ou d'un arc : les 7 étapes de Tovik.", MOTS_5},
    {"tovik-personnages", "Travail sur un personnage ou une relation : faiblesse, besoin, désir, toile.", MOTS_6},
    {"structures-complementaires",
     "Placer les événements autrement : les quinze temps, le voyage du héros en douze étapes, kishōtenketsu et "
     "jo-ha-kyū.",
     MOTS_7},
    {"scene-et-dramaturgie", "Travail sur une scène : enjeu, obstacles, tension, montrer plutôt que dire.", MOTS_8},
    {"personnage-manga", "Rendre un personnage de manga marquant : silhouette, manie, façon de parler.", MOTS_9},
    {"script-case-par-case", "Écriture d'un chapitre : pages, cases, tourne-page.", MOTS_10},
    {"systeme-de-pouvoirs", "Pouvoirs, magie, techniques : limites et coût (les trois lois de la magie).", MOTS_11},
    {"univers-coherence", "Le monde : lieux, peuples, factions, histoire, et sa cohérence.", MOTS_12},
    {"rythme-feuilleton", "Série très longue : arcs, tomes, escalade, fins de chapitre.", MOTS_13},
    {"mystere-et-indices", "Secrets, révélations, indices et fausses pistes.", MOTS_14},
    {"antagonistes-et-conflit", "Méchants, rivaux, adversaires et conflit.", MOTS_15},
    {"theme-et-message", "Le thème et le sens de l'histoire, sans faire la morale.", MOTS_16},
    {"genres-manga", "Le genre du manga (shōnen, seinen…) : ses attentes et ses pièges.", MOTS_17},
}};

// Binary search, which relies on the built-in table being sorted by name in byte order. An unknown
// name gives an empty view.
std::string_view document_integre(std::string_view nom) {
  const auto table = documents_integres();
  const auto it = std::lower_bound(table.begin(), table.end(), nom,
                                   [](const DocumentIntegre& d, std::string_view n) { return d.nom < n; });
  // lower_bound returns the first name that is not smaller, which may be another one: searching
  // "b" among "a" and "c" stops at "c". Hence the equality test after the end test.
  return it != table.end() && it->nom == nom ? it->texte : std::string_view();
}

// Built at first use, read-only afterwards.
const std::array<Skill, NOMBRE_SKILLS>& skills() {
  // The language runs this initialiser once even when several threads arrive together; the others
  // wait for it. Later calls just return the table.
  static const auto table = [] {
    std::array<Skill, NOMBRE_SKILLS> t{};
    for (std::size_t i = 0; i < NOMBRE_SKILLS; ++i) {
      const auto& e = CATALOGUE[i];
      t[i] = Skill{e.nom, document_integre(e.nom), e.resume, e.mots_cles};
    }
    return t;
  }();
  return table;
}

}  // namespace

std::span<const Skill> table_skills() { return skills(); }

// 0 is also the position of the first record, so a caller can't tell an unknown name from that
// skill by the result alone.
std::size_t index_skill(std::string_view nom) {
  for (std::size_t i = 0; i < CATALOGUE.size(); ++i) {
    if (CATALOGUE[i].nom == nom) return i;
  }
  return 0;
}

// The output follows noms, not the catalogue, and a name given twice appears twice.
std::vector<std::pair<std::string_view, std::string_view>> documents_skills(std::span<const std::string_view> noms) {
  std::vector<std::pair<std::string_view, std::string_view>> sortie;
  for (std::string_view nom : noms) {
    for (const Skill& s : skills()) {
      if (s.nom == nom) {
        sortie.emplace_back(s.nom, s.document);
        break;
      }
    }
  }
  return sortie;
}

// Walks the document line by line and stops at the first match. The key must open the line, in
// lower case: an indented "  description:" is passed over. The search is not confined to the front
// matter, so without a match there a line of the body can supply the result.
std::string_view description_skill(std::string_view document) {
  constexpr std::string_view CLE = "description:";
  while (!document.empty()) {
    const std::size_t fin = document.find('\n');
    std::string_view ligne = document.substr(0, fin);
    // With CRLF line ends, the split at '\n' leaves a '\r' on each line.
    if (!ligne.empty() && ligne.back() == '\r') ligne.remove_suffix(1);
    if (ligne.starts_with(CLE)) return retirer_blancs_unicode(ligne.substr(CLE.size()));
    // The last line may lack a line end. Without this exit, fin + 1 would wrap round to 0, nothing
    // would be removed and the loop would never end.
    if (fin == std::string_view::npos) break;
    document.remove_prefix(fin + 1);
  }
  return {};
}

}  // namespace zarn
