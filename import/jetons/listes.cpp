/*
 * Keeps the fixed vocabulary of the analysis as constant lists and tells which of them hold a
 * given word. The first lookup that needs it makes table merge the lists into one hash map from
 * word to flags, which listes_du_mot then reads. Keys are compared byte for byte, so both the
 * entries and the word asked for must be folded. The tokeniser steers by some of these flags, so
 * editing a list can change how text is cut, not just how its words are classed.
 */
#include "import/jetons/listes.hpp"

#include <span>
#include <string>
#include <unordered_map>

namespace zarn::manuscrit {

namespace {

// Folding makes où and ou, là and la, ça and ca the same key, so one spelling serves both. Some
// words sit in more specific lists too: son is also in MOTS_PERSONNAGE and LIENS_FAMILLE and gets
// the flags of all three. Bare letters such as l and d are not the keys of the elided tokens l'
// and d', which keep their apostrophe.
constexpr std::string_view MOTS_VIDES[] = {
    "le",       "la",       "les",       "l",           "un",       "une",       "des",         "du",
    "de",       "d",        "au",        "aux",         "et",       "ou",        "mais",        "donc",
    "or",       "ni",       "car",       "puis",        "alors",    "ensuite",   "enfin",       "quand",
    "lorsque",  "si",       "comme",     "pendant",     "apres",    "avant",     "depuis",      "chez",
    "dans",     "sur",      "sous",      "avec",        "sans",     "pour",      "par",         "vers",
    "il",       "elle",     "ils",       "elles",       "on",       "je",        "j",           "tu",
    "nous",     "vous",     "me",        "te",          "se",       "lui",       "leur",        "leurs",
    "mon",      "ma",       "mes",       "ton",         "ta",       "tes",       "son",         "sa",
    "ses",      "notre",    "votre",     "nos",         "vos",      "ce",        "cet",         "cette",
    "ces",      "ceci",     "cela",      "ca",          "c",        "qui",       "que",         "qu",
    "quoi",     "dont",     "ou",        "quel",        "quelle",   "quels",     "quelles",     "oui",
    "non",      "pas",      "ne",        "n",           "plus",     "tout",      "tous",        "toute",
    "toutes",   "rien",     "personne",  "chaque",      "aucun",    "aucune",    "meme",        "encore",
    "deja",     "toujours", "jamais",    "ici",         "la",       "voila",     "voici",       "bien",
    "tres",     "trop",     "peu",       "beaucoup",    "soudain",  "pourtant",  "cependant",   "parfois",
    "souvent",  "hier",     "demain",    "maintenant",  "ah",       "oh",        "eh",          "he",
    "bon",      "merci",    "bonjour",   "salut",       "adieu",    "chapitre",  "partie",      "arc",
    "tome",     "livre",    "prologue",  "epilogue",    "scene",    "page",      "planche",     "case",
    "fin",      "acte",     "volume",    "int",         "ext",      "jour",      "nuit",        "off",
    "suite",    "nul",      "nulle",     "certains",    "quelques", "autour",    "derriere",    "devant",
    "contre",   "entre",    "parmi",     "selon",       "malgre",   "the",       "a",           "an",
    "and",      "or",       "but",       "so",          "then",     "when",      "if",          "as",
    "while",    "after",    "before",    "since",       "with",     "without",   "for",         "by",
    "to",       "of",       "in",        "on",          "at",       "from",      "he",          "she",
    "they",     "we",       "you",       "i",           "it",       "his",       "her",         "their",
    "my",       "your",     "our",       "this",        "that",     "these",     "those",       "who",
    "what",     "where",    "which",     "yes",         "no",       "not",       "all",         "every",
    "nothing",  "nobody",   "chapter",   "part",        "panel",    "el",        "los",         "las",
    "y",        "pero",     "der",       "die",         "das",      "und",       "aber",        "il",
    "lo",       "gli",      "e",         "ma",          "o",        "os",        "as",          "mas",
    "lundi",    "mardi",    "mercredi",  "jeudi",       "vendredi", "samedi",    "dimanche",    "janvier",
    "fevrier",  "mars",     "avril",     "mai",         "juin",     "juillet",   "aout",        "septembre",
    "octobre",  "novembre", "decembre",  "monday",      "tuesday",  "wednesday", "thursday",    "friday",
    "saturday", "sunday",   "january",   "february",    "march",    "april",     "may",         "june",
    "july",     "august",   "september", "october",     "november", "december",  "personnages", "lieux",
    "objets",   "factions", "pouvoirs",  "chronologie", "regles",   "notes",     "lexique",     "glossaire",
    "resume",   "idee",     "idees"};

// sensei and sama are honorifics as well: the tokeniser drops them after a capitalised name and a
// hyphen, while standing alone they become tokens that carry the title flag.
constexpr std::string_view TITRES[] = {
    "maitre",   "maitresse", "capitaine",    "roi",         "reine",      "prince", "princesse", "seigneur",
    "dame",     "sire",      "general",      "docteur",     "professeur", "sensei", "oncle",     "tante",
    "monsieur", "madame",    "mademoiselle", "lord",        "lady",       "sir",    "king",      "queen",
    "captain",  "master",    "mr",           "mrs",         "miss",       "dr",     "pere",      "mere",
    "frere",    "soeur",     "empereur",     "imperatrice", "chef",       "sama"};

// d' and l' are written with their apostrophe because an elided token keeps it in mot: d'Arven
// gives d' and arven.
constexpr std::string_view PARTICULES[] = {"des", "the", "von", "van", "del", "de", "du", "d'",
                                           "la",  "le",  "l'",  "of",  "da",  "di", "no"};

// empire stands here and in MOTS_FACTION, so its lookup returns both flags and leaves the choice
// between place and faction to the caller.
constexpr std::string_view MOTS_LIEU[] = {
    "foret",    "mont",       "monts",    "montagne", "montagnes", "ville",   "cite",     "royaume", "empire",
    "lac",      "riviere",    "fleuve",   "desert",   "ile",       "iles",    "village",  "chateau", "temple",
    "tour",     "port",       "vallee",   "mer",      "ocean",     "col",     "plaine",   "plaines", "marais",
    "pic",      "citadelle",  "capitale", "province", "contree",   "terre",   "terres",   "bois",    "grotte",
    "caverne",  "sanctuaire", "taverne",  "auberge",  "palais",    "pont",    "quartier", "rue",     "forteresse",
    "academie", "ecole",      "dojo",     "hameau",   "bourg",     "colline", "falaise",  "grotte",  "forest",
    "mountain", "city",       "kingdom",  "lake",     "river",     "island",  "castle",   "tower",   "valley",
    "sea",      "town",       "bosque",   "ciudad",   "wald",      "stadt",   "citta",    "cidade",  "floresta"};

// Entries match whole words, and no ending is stripped: guilde is found, guildes gives 0.
constexpr std::string_view MOTS_FACTION[] = {
    "ordre",   "clan",   "guilde", "confrerie",    "legion",       "armee",    "conseil", "compagnie", "ligue",
    "brigade", "garde",  "eglise", "secte",        "cercle",       "alliance", "tribu",   "maison",    "famille",
    "empire",  "order",  "guild",  "brotherhood",  "council",      "house",    "orden",   "gremio",    "orden",
    "gilde",   "ordine", "gilda",  "organisation", "organization", "faction",  "groupe",  "group"};

// A plural that must match has an entry of its own, as armes beside arme. livre is also a stop
// word, and epee also a character role.
constexpr std::string_view MOTS_OBJET[] = {
    "epee",     "lame",     "sabre",  "anneau",  "amulette", "pierre",    "orbe",   "couronne", "grimoire",  "baton",
    "masque",   "talisman", "sceau",  "miroir",  "katana",   "medaillon", "cle",    "coupe",    "lance",     "bouclier",
    "lanterne", "lampe",    "bague",  "collier", "carte",    "livre",     "cloche", "armure",   "parchemin", "sword",
    "blade",    "ring",     "amulet", "stone",   "crown",    "staff",     "mask",   "espada",   "schwert",   "spada",
    "arme",     "armes",    "weapon", "objet",   "arma",     "waffe"};

constexpr std::string_view MOTS_POUVOIR[] = {
    "pouvoir", "pouvoirs",    "magie",   "technique",  "techniques", "art",    "sort",  "sortilege",
    "souffle", "style",       "voie",    "energie",    "souffle",    "chakra", "ki",    "mana",
    "don",     "malediction", "rituel",  "invocation", "aura",       "power",  "magic", "spell",
    "curse",   "magia",       "hechizo", "zauber",     "potere"};

// Overlaps other lists on purpose of meaning: soeur is a role here and a family relation in
// LIENS_FAMILLE, capitaine a role here and a title in TITRES.
constexpr std::string_view MOTS_PERSONNAGE[] = {
    "jeune",    "garcon",  "fille",     "homme",  "femme", "heros",    "heroine",   "ancien", "ancienne", "son",
    "sa",       "ami",     "amie",      "maitre", "eleve", "guerrier", "guerriere", "mage",   "roi",      "reine",
    "vieux",    "vieille", "enfant",    "fils",   "soeur", "frere",    "pere",      "mere",   "porteur",  "soigneuse",
    "soigneur", "epee",    "capitaine", "boy",    "girl",  "friend",   "master"};

// la is an article, a particle and a stop word at once. l' matches the elided token whichever
// apostrophe the text uses, since the fold makes a curly one straight.
constexpr std::string_view ARTICLES[] = {"les", "une", "the", "der", "die", "le", "la", "l'", "un", "el"};
// jusqu' matches the elided token cut from jusqu'au, and jusqu the form without an apostrophe. en,
// vers and depuis are in MOTS_ANNEE too, so the word alone does not tell a place from a date.
constexpr std::string_view VERS_LIEU[] = {"en",    "to",    "vers",  "dans",   "into",   "nach",   "para",
                                          "jusqu", "hacia", "verso", "depuis", "jusqu'", "towards"};
// The fold reduces à to a, so the French verb a and the English article a carry this flag as well.
constexpr std::string_view A_LIEU[] = {"a", "au", "aux", "at", "from"};

// Being listed here also makes the tokeniser split an inverted verb: dit-il becomes dit and il.
// With a verb that is neither here nor in VERBES_GESTE, the hyphenated form stays one token.
constexpr std::string_view VERBES_PAROLE[] = {
    "dit",        "demanda", "repondit", "cria",     "murmura",   "souffla",   "lanca",     "ecria",   "hurla",
    "chuchota",   "ajouta",  "reprit",   "continua", "soupira",   "grogna",    "retorqua",  "declara", "expliqua",
    "annonca",    "fit",     "gronda",   "siffla",   "repliqua",  "insista",   "conclut",   "avoua",   "ordonna",
    "protesta",   "s'ecria", "said",     "asked",    "replied",   "shouted",   "whispered", "cried",   "answered",
    "muttered",   "added",   "dijo",     "pregunto", "respondio", "grito",     "sagte",     "fragte",  "rief",
    "antwortete", "disse",   "chiese",   "rispose",  "grido",     "perguntou", "respondeu", "gritou"};

// Counts like VERBES_PAROLE when hyphens are split, so leva-t-il gives leva and il. s' has its
// apostrophe to match the elided token, as the one cut from s'assit.
constexpr std::string_view VERBES_GESTE[] = {
    "sourit",  "regarda", "hocha",  "rit",    "pleura", "sursauta", "recula",  "avanca",    "haussa",
    "fronca",  "serra",   "leva",   "baissa", "pensa",  "savait",   "voulait", "courut",    "marcha",
    "attrapa", "saisit",  "frappa", "tomba",  "ouvrit", "ferma",    "posa",    "prit",      "tendit",
    "se",      "s'",      "s",      "sentit", "entra",  "sortit",   "aimait",  "detestait", "smiled",
    "looked",  "nodded",  "ran",    "walked", "felt",   "grinned",  "sighed",  "laughed"};

// The five relation lists take consecutive bits from MOT_LIEN, and their shifts in table must
// follow the order of CLASSES_LIENS: ally, rival, love, family, mentor.
constexpr std::string_view LIENS_ALLIE[] = {"ami",      "amie", "allie",  "alliee", "compagnon",
                                            "compagne", "aida", "friend", "ally",   "amigo"};
constexpr std::string_view LIENS_RIVAL[] = {"rival",  "rivale", "ennemi",   "ennemie", "combattit",
                                            "frappa", "haine",  "haissait", "duel",    "adversaire",
                                            "trahit", "enemy",  "fought",   "rivals"};
constexpr std::string_view LIENS_AMOUR[] = {"aimait", "amour",  "amoureux", "amoureuse", "embrassa",
                                            "baiser", "fiance", "fiancee",  "love",      "kissed"};
// grand-pere can match as one key because the tokeniser keeps a hyphenated word whole when its
// head is no listed verb and its rest no honorific.
constexpr std::string_view LIENS_FAMILLE[] = {"frere",  "soeur",  "pere",   "mere",     "fils",       "fille",
                                              "oncle",  "tante",  "cousin", "cousine",  "grand-pere", "grand-mere",
                                              "epouse", "epoux",  "mari",   "femme",    "brother",    "sister",
                                              "father", "mother", "son",    "daughter", "hermano",    "hermana"};
constexpr std::string_view LIENS_MENTOR[] = {"maitre",   "eleve",    "disciple", "sensei",  "apprenti",   "apprentie",
                                             "enseigna", "entraina", "master",   "student", "apprentice", "mentor"};

// an is in this list and in UNITES: which meaning applies depends on whether the number comes
// after the word or before it.
constexpr std::string_view MOTS_ANNEE[] = {"en",   "an",   "in",   "im",    "ano",   "year",
                                           "anno", "jahr", "vers", "annee", "depuis"};
constexpr std::string_view UNITES[] = {"an",     "km",      "ans",     "pas",     "jour",     "mois",    "days",
                                       "fois",   "jours",   "heure",   "hours",   "years",    "heures",  "minute",
                                       "metres", "minutes", "seconde", "semaine", "secondes", "semaines"};

// Heads are written without their apostrophe, as mot cuts it off before the lookup. Heads of one
// or two characters are split by length alone, so the list matters for the longer ones: without
// jusqu, jusqu'au would stay one token.
constexpr std::string_view ELISIONS[] = {"jusqu", "lorsqu", "puisqu", "quoiqu", "presqu", "qu"};
// Compared with everything after the first hyphen, so an entry is the bare suffix, without its
// hyphen.
constexpr std::string_view HONORIFIQUES[] = {"san", "kun", "chan", "sama", "dono", "sensei", "senpai", "sempai"};

using Table = std::unordered_map<std::string_view, std::uint32_t>;

// The map is filled by the initialiser of a static, so concurrent first calls wait for a single
// build and later calls read a map that no longer changes. Its keys are views of string literals,
// which last as long as the program.
const Table& table() {
  static const Table t = [] {
    Table t;
    const auto ajouter = [&](std::span<const std::string_view> liste, std::uint32_t drapeau) {
      // A new key starts at 0 and the OR adds to it. A word repeated within a list, such as orden,
      // changes nothing, and one in two lists keeps both bits: empire ends as 8 | 16 = 24.
      for (std::string_view mot : liste) t[mot] |= drapeau;
    };
    ajouter(MOTS_VIDES, MOT_VIDE);
    ajouter(TITRES, MOT_TITRE);
    ajouter(PARTICULES, MOT_PARTICULE);
    ajouter(MOTS_LIEU, MOT_LIEU);
    ajouter(MOTS_FACTION, MOT_FACTION);
    ajouter(MOTS_OBJET, MOT_OBJET);
    ajouter(MOTS_POUVOIR, MOT_POUVOIR);
    ajouter(MOTS_PERSONNAGE, MOT_PERSONNAGE);
    ajouter(ARTICLES, MOT_ARTICLE);
    ajouter(VERS_LIEU, MOT_VERS_LIEU);
    ajouter(A_LIEU, MOT_A_LIEU);
    ajouter(VERBES_PAROLE, MOT_PAROLE);
    ajouter(VERBES_GESTE, MOT_GESTE);
    // These shifts fill bits 13 to 17 and MOT_ANNEE is bit 18, so a sixth relation class would
    // collide with it unless the later flags moved.
    ajouter(LIENS_ALLIE, MOT_LIEN << 0);
    ajouter(LIENS_RIVAL, MOT_LIEN << 1);
    ajouter(LIENS_AMOUR, MOT_LIEN << 2);
    ajouter(LIENS_FAMILLE, MOT_LIEN << 3);
    ajouter(LIENS_MENTOR, MOT_LIEN << 4);
    ajouter(MOTS_ANNEE, MOT_ANNEE);
    ajouter(UNITES, MOT_UNITE);
    ajouter(ELISIONS, MOT_ELISION);
    ajouter(HONORIFIQUES, MOT_HONORIFIQUE);
    return t;
  }();
  return t;
}

}  // namespace

// Test the result with a bitwise and, not with ==: maitre carries a title, a role and a relation
// flag together, and equality with one of them would fail.
std::uint32_t listes_du_mot(std::string_view mot) {
  // No listed word is longer than this: longer words skip the hashing.
  constexpr std::size_t PLUS_LONG = 16;
  // The size is in bytes. The longest entries, such as mademoiselle, have 12, but an entry of more
  // than 16 would not be found unless the limit grew with it.
  if (mot.empty() || mot.size() > PLUS_LONG) return 0;
  const Table& t = table();
  const auto it = t.find(mot);
  return it == t.end() ? 0 : it->second;
}

}  // namespace zarn::manuscrit
