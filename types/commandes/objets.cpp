/*
 * Constant tables that give each object kind its names, the words that call it up, its fields, its
 * parent, its screen and the operations it allows. The field tables come first, built by two small
 * helpers, and the rows of OBJETS_AGENT refer to them through spans without copying them. Rows are
 * found by position, so a row's place, its index column and the index_parent of its children must
 * agree. The two functions at the end turn a number into a row or a screen name and handle values
 * outside their table.
 */
#include "types/commandes/objets.hpp"

namespace zarn {

namespace {

// Builds a long-text field: texte_long is true and nombre is false. The two flags go between mots
// and the phrase, following the member order of ChampObjet. The other five values are all string
// views, so swapping two of them would still compile and only show up as a wrong label or key.
constexpr ChampObjet L(std::string_view cle, std::string_view fr, std::string_view en, std::string_view mots,
                       std::string_view phrase) {
  return {cle, fr, en, mots, true, false, phrase};
}
// Counterpart of L for numeric fields, with the flags reversed. An entry built through L or N
// therefore has exactly one of the two flags set.
constexpr ChampObjet N(std::string_view cle, std::string_view fr, std::string_view en, std::string_view mots,
                       std::string_view phrase) {
  return {cle, fr, en, mots, false, true, phrase};
}

// Shared by the partie, arc and chapitre rows, so a field added here appears in all three. The
// array length is deduced from the list, here and in the tables below, so no count needs updating.
constexpr std::array CHAMPS_RESUME{L("resume", "résumé", "summary", "resume", "le résumé de {}")};

// The search words in the fourth column are lower case and without accents, unlike the labels
// before them. One word may serve several fields: "objectif" belongs to both but and
// objectif_mots, and "mots" is what sets the second apart.
constexpr std::array CHAMPS_SCENE{
    L("but", "but", "goal", "but objectif veut", "le but de {}"),
    L("conflit", "conflit", "conflict", "conflit obstacle", "le conflit de {}"),
    L("changement", "changement", "change", "changement change", "le changement de {}"),
    L("opposant", "opposant", "opponent", "opposant adversaire", "l'opposant de {}"),
    L("plan", "plan", "plan", "plan", "le plan de {}"),
    L("retournement", "retournement", "twist", "retournement twist", "le retournement de {}"),
    L("texte", "texte (dicté)", "text (dictated)", "texte ecrire", "le texte de {}"),
    N("objectif_mots", "objectif de mots", "word goal", "objectif mots", "l'objectif de mots de {}"),
};

// Keys are unique within a table but not across tables: changement is also a field of scenes and
// of lieu_drame, so a key identifies a field only together with its object kind. Four fields here
// share the word "voix" and two share "besoin"; their other words distinguish them.
constexpr std::array CHAMPS_PERSONNAGE{
    L("role", "rôle", "role", "role heros mentor", "le rôle de {}"),
    L("desir", "désir", "desire", "desir veut envie", "le désir de {}"),
    L("besoin_psy", "besoin psychologique", "psychological need", "besoin psychologique",
      "le besoin psychologique de {}"),
    L("besoin_moral", "besoin moral", "moral need", "besoin moral", "le besoin moral de {}"),
    L("faiblesse", "faiblesse", "weakness", "faiblesse defaut", "la faiblesse de {}"),
    L("blessure", "blessure", "wound", "blessure passe", "la blessure de {}"),
    L("changement", "changement", "change", "changement evolution", "le changement de {}"),
    L("maniere", "manière de parler", "way of speaking", "voix parle maniere", "la manière de parler de {}"),
    L("mots", "mots favoris", "favourite words", "voix mots", "les mots favoris de {}"),
    L("tics", "tics de langage", "verbal tics", "voix tics", "les tics de langage de {}"),
    L("jamais", "ne dirait jamais", "would never say", "voix jamais", "ce que ne dirait jamais {}"),
};

constexpr std::array CHAMPS_RELATION{
    L("nature", "nature", "nature", "nature", "la nature de {}"),
    L("detail", "détail", "detail", "detail", "le détail de {}"),
};

constexpr std::array CHAMPS_IDEE{L("texte", "texte", "text", "texte", "le texte de {}")};

constexpr std::array CHAMPS_FICHE_MONDE{
    L("resume", "résumé", "summary", "resume", "le résumé de {}"),
    L("secret", "secret", "secret", "secret cache", "le secret de {}"),
};

// debut and fin are numbers here but long text in CHAMPS_SYMBOLE, so the kind of value must be
// read from the flags and not inferred from the key.
constexpr std::array CHAMPS_ERE{
    L("resume", "résumé", "summary", "resume", "le résumé de {}"),
    N("debut", "année de début", "start year", "debut commence", "l'année de début de {}"),
    N("fin", "année de fin", "end year", "fin termine", "l'année de fin de {}"),
};

constexpr std::array CHAMPS_EVENEMENT{
    L("recit", "récit (légende)", "tale (legend)", "recit legende raconte", "la légende de {}"),
    L("verite", "vérité cachée", "hidden truth", "verite vraiment secret", "la vérité cachée de {}"),
    N("annee", "année", "year", "annee date", "l'année de {}"),
    N("fin", "année de fin", "end year", "fin", "l'année de fin de {}"),
};

constexpr std::array CHAMPS_LIEU_DRAME{
    L("reflet", "ce qu'il reflète", "what it mirrors", "reflet reflete", "ce que reflète {}"),
    L("changement", "comment il change", "how it changes", "changement", "comment change {}"),
};

// The placeholder stands in the middle of these phrases, so the object's name has to replace "{}";
// adding it at the end of the text would give a wrong sentence.
constexpr std::array CHAMPS_SYMBOLE{
    L("debut", "sens au début", "meaning at the start", "debut sens", "le sens de {} au début"),
    L("fin", "sens à la fin", "meaning at the end", "fin sens", "le sens de {} à la fin"),
};

// The bounds 1 to 3 are part of the label text only; the entry itself records just that the value
// is a number.
constexpr std::array CHAMPS_REVELATION{N("force", "force (1 à 3)", "strength (1-3)", "force", "la force de {}")};

constexpr std::array CHAMPS_ECHANGE{
    L("dit", "ce qui est dit", "what is said", "dit", "ce qui est dit dans {}"),
    L("veut", "ce qu'il veut", "what they want", "veut", "ce que chacun veut dans {}"),
    L("cache", "ce qu'il cache", "what they hide", "cache", "ce que chacun cache dans {}"),
    L("entend", "ce que l'autre entend", "what the other hears", "entend", "ce que l'autre entend dans {}"),
};

constexpr std::array CHAMPS_BRANCHE{
    L("regle", "règle commune", "shared rule", "regle commune", "la règle commune de {}")};

// For kinds without listed fields, such as systeme or memo: a loop over champs then runs zero
// times and needs no special case.
constexpr std::span<const ChampObjet> AUCUN_CHAMP{};

using E = GenreEcran;
// RACINE and SANS are used as a pair: a row without a parent has an empty optional and the index
// 255. Setting only one of them would make the two parent columns contradict each other.
constexpr std::optional<std::string_view> RACINE{};
constexpr std::uint8_t SANS = AUCUN_PARENT;

}  // namespace

// Each row states its parent twice, by key and by index, and both must name the same row: pouvoir
// has "branche" and 15, and row 15 is branche. Inserting or moving a row shifts every later
// position, so the index columns must be renumbered with it. Row order also settles shared
// synonyms: "rubrique" is listed by branche (15) and champ (17), and the search in objet_de_phrase
// stops at 15. The last three flags are renommable, dupliquable and deplacable, in that order.
const std::array<ObjetAgent, NOMBRE_OBJETS> OBJETS_AGENT{{
    {0, "partie", "partie", "part", "une partie", CHAMPS_RESUME, "partie parties part", "L'exil", RACINE, SANS,
     E::histoire, true, false, true},
    {1, "arc", "arc", "arc", "un arc", CHAMPS_RESUME, "arc arcs", "Le tournoi", "partie", 0, E::histoire, true, false,
     true},
    {2, "chapitre", "chapitre", "chapter", "un chapitre", CHAMPS_RESUME, "chapitre chapitres chapter", "Le duel", "arc",
     1, E::histoire, true, false, true},
    {3, "scene", "scène", "scene", "une scène", CHAMPS_SCENE, "scene scenes", "La fuite", "chapitre", 2, E::histoire,
     true, true, true},
    {4, "personnage", "personnage", "character", "un personnage", CHAMPS_PERSONNAGE,
     "personnage personnages perso persos heros hero character", "Rin", RACINE, SANS, E::personnages, true, false,
     false},
    {5, "relation", "lien", "relationship", "un lien", CHAMPS_RELATION, "relation relations lien liens relationship",
     "Rin et Kai", RACINE, SANS, E::personnages, false, false, false},
    {6, "idee", "idée", "idea", "une idée", CHAMPS_IDEE, "idee idees idea ideas",
     "Le marché flotte au-dessus de la mer", RACINE, SANS, E::seance, false, false, false},
    {7, "fiche_monde", "fiche du monde", "world sheet", "une fiche du monde", CHAMPS_FICHE_MONDE,
     "fiche lore lieu region faction peuple culture religion ville royaume world", "Le marché flottant", RACINE, SANS,
     E::fiche, true, true, false},
    {8, "ere", "ère", "era", "une ère", CHAMPS_ERE, "ere eres epoque age era", "L'âge des cendres", RACINE, SANS,
     E::fiche, true, false, false},
    {9, "evenement", "événement", "event", "un événement", CHAMPS_EVENEMENT, "evenement evenements date event",
     "La chute de la tour", RACINE, SANS, E::fiche, true, false, false},
    {10, "lieu_drame", "lieu du drame", "story place", "un lieu du drame", CHAMPS_LIEU_DRAME,
     "lieu lieux drame arene place", "La forge", RACINE, SANS, E::atelier, true, true, true},
    {11, "symbole", "symbole", "symbol", "un symbole", CHAMPS_SYMBOLE, "symbole symboles motif symbol",
     "La clé rouillée", RACINE, SANS, E::atelier, true, true, true},
    {12, "revelation", "révélation", "reveal", "une révélation", CHAMPS_REVELATION,
     "revelation revelations retournement reveal twist", "Le maître est le traître", RACINE, SANS, E::atelier, true,
     false, true},
    {13, "echange", "échange (dialogue)", "exchange (dialogue)", "un échange", CHAMPS_ECHANGE,
     "echange echanges dialogue dialogues soustexte", "La dispute au port", RACINE, SANS, E::atelier, true, true, true},
    {14, "systeme", "système de pouvoir", "power system", "un système", AUCUN_CHAMP,
     "systeme systemes magie combat system", "Le Ki", RACINE, SANS, E::pouvoir, true, false, false},
    {15, "branche", "branche", "branch", "une branche", CHAMPS_BRANCHE,
     "branche branches sous-branche sousbranche rubrique categorie famille ecole branch", "Feu", "systeme", 14,
     E::pouvoir, true, true, true},
    {16, "pouvoir", "pouvoir", "power", "un pouvoir", AUCUN_CHAMP,
     "pouvoir pouvoirs technique techniques capacite sort attaque power ability", "Régénération", "branche", 15,
     E::pouvoir, true, true, true},
    {17, "champ", "champ de fiche", "sheet field", "un champ", AUCUN_CHAMP, "champ champs rubrique colonne field",
     "Portée", "systeme", 14, E::pouvoir, true, false, false},
    {18, "fait", "fait de la Bible", "Bible fact", "un fait", AUCUN_CHAMP, "fait faits bible canon regle fact",
     "Le Ki ne guérit pas les morts", RACINE, SANS, E::bible, false, false, false},
    {19, "memo", "note de mémoire", "memory note", "une note", AUCUN_CHAMP,
     "memo memoire note retenir souviens remember", "Pas de mort définitive", RACINE, SANS, E::bible, false, false,
     false},
}};

// The fallback also catches AUCUN_PARENT: passing the index_parent of a root row (255) returns
// memo, not an absence of parent, so test for 255 before calling. For example 14 gives systeme,
// while 19 and 200 both give memo.
const ObjetAgent& objet_par_index(std::uint8_t index) {
  return index < NOMBRE_OBJETS - 1 ? OBJETS_AGENT[index] : OBJETS_AGENT[NOMBRE_OBJETS - 1];
}

// The names must stay in the order of the GenreEcran values, because the value is used directly as
// the position: fiche is 5 and NOMS[5] is "fiche".
std::string_view nom_ecran(GenreEcran ecran) {
  static constexpr std::array<std::string_view, NOMBRE_ECRANS> NOMS{
      "profil", "seance", "histoire", "atelier", "personnages", "fiche", "pouvoir", "bible", "reglages", "aller"};
  const auto i = static_cast<std::size_t>(ecran);
  // An enum can hold a value with no enumerator, such as 255 cast to GenreEcran; that yields an
  // empty view instead of a read past the array.
  return i < NOMS.size() ? NOMS[i] : std::string_view{};
}

}  // namespace zarn
