#pragma once
// Small closed sets stored as short French keys in SQLite columns and JSON. A value is always
// written as its key; the synonyms are accepted on reading only, by the readers that allow them.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace zarn {

// Key table of one enumeration, indexed by the value's order.
template <class E>
struct TableCles;

template <class E>
concept EnumerationCles = requires {
  TableCles<E>::cles;
  TableCles<E>::nom;
};

template <EnumerationCles E>
constexpr std::string_view cle(E valeur) {
  return TableCles<E>::cles[static_cast<std::size_t>(valeur)];
}

// The value whose key equals the text byte for byte; synonyms are not keys.
template <EnumerationCles E>
constexpr std::optional<E> valeur_de_cle(std::string_view texte) {
  for (std::size_t i = 0; i < TableCles<E>::cles.size(); ++i) {
    if (TableCles<E>::cles[i] == texte) return static_cast<E>(i);
  }
  return std::nullopt;
}

// The JSON form of a keyed value is its key as a JSON string: std::string(cle(valeur)).

// The colour of a relation between two characters (not the tone of a project profile).
enum class Ton : std::uint8_t { Allie, Rival, Amour, Famille, Mentor, Neutre };
template <>
struct TableCles<Ton> {
  static constexpr std::string_view nom = "ton";
  static constexpr std::array<std::string_view, 6> cles{"allie", "rival", "amour", "famille", "mentor", "neutre"};
};

// The class of an established fact of the story bible.
enum class ClasseFait : std::uint8_t { Personnages, Monde, Pouvoirs, Chronologie, Regles };
template <>
struct TableCles<ClasseFait> {
  static constexpr std::string_view nom = "classe_fait";
  static constexpr std::array<std::string_view, 5> cles{"personnages", "monde", "pouvoirs", "chronologie", "regles"};
};

// Who wrote an item: the author or the agent.
enum class Origine : std::uint8_t { Auteur, Agent };
template <>
struct TableCles<Origine> {
  static constexpr std::string_view nom = "origine";
  static constexpr std::array<std::string_view, 2> cles{"auteur", "agent"};
};

// A bible entry is a fact, or a contradiction the review found.
enum class GenreFait : std::uint8_t { Fait, Contradiction };
template <>
struct TableCles<GenreFait> {
  static constexpr std::string_view nom = "genre_fait";
  static constexpr std::array<std::string_view, 2> cles{"fait", "contradiction"};
};

// Where a bible entry stands: proposed, established, or set aside.
enum class StatutFait : std::uint8_t { Propose, Canon, Ecarte };
template <>
struct TableCles<StatutFait> {
  static constexpr std::string_view nom = "statut_fait";
  static constexpr std::array<std::string_view, 3> cles{"propose", "canon", "ecarte"};
};

// The kind of an entity that the manuscript import finds.
enum class GenreEntite : std::uint8_t { Personnage, Lieu, Objet, Faction, Terme, Pouvoir };
template <>
struct TableCles<GenreEntite> {
  static constexpr std::string_view nom = "genre_entite";
  static constexpr std::array<std::string_view, 6> cles{"personnage", "lieu", "objet", "faction", "terme", "pouvoir"};
};

// The kind of a link between two lore sheets.
enum class NatureLienLore : std::uint8_t { Allie, Ennemi, Guerre, Controle, Dans, Origine, Commerce, Venere, Possede };
template <>
struct TableCles<NatureLienLore> {
  static constexpr std::string_view nom = "nature_lien_lore";
  static constexpr std::array<std::string_view, 9> cles{"allie",   "ennemi",   "guerre", "controle", "dans",
                                                        "origine", "commerce", "venere", "possede"};
};

// The kind of a proposal made by the power-system agent.
enum class SortePropositionPouvoir : std::uint8_t {
  Limite,
  Cout,
  Contre,
  Technique,
  Regle,
  Branche,
  Palier,
  Schema,
  Reformulation
};
template <>
struct TableCles<SortePropositionPouvoir> {
  static constexpr std::string_view nom = "sorte_proposition_pouvoir";
  static constexpr std::array<std::string_view, 9> cles{"limite",  "cout",   "contre", "technique",    "regle",
                                                        "branche", "palier", "schema", "reformulation"};
};

// The state of such a proposal.
enum class EtatPropositionPouvoir : std::uint8_t { Acceptee, Refusee, Attente };
template <>
struct TableCles<EtatPropositionPouvoir> {
  static constexpr std::string_view nom = "etat_proposition_pouvoir";
  static constexpr std::array<std::string_view, 3> cles{"acceptee", "refusee", "attente"};
};

// The kind of a custom field of a power system.
enum class GenreChamp : std::uint8_t { Texte, Liste, Jauge, Image, Stades, Nombre, Choix };
template <>
struct TableCles<GenreChamp> {
  static constexpr std::string_view nom = "genre_champ";
  static constexpr std::array<std::string_view, 7> cles{"texte",  "liste",  "jauge", "image",
                                                        "stades", "nombre", "choix"};
};

// The drawing style of the world map.
enum class StyleCarte : std::uint8_t { Parchemin, Lavis, Trame, Aquarelle, Nuit, Couleurs, EtatMajor };
template <>
struct TableCles<StyleCarte> {
  static constexpr std::string_view nom = "style_carte";
  static constexpr std::array<std::string_view, 7> cles{"parchemin", "lavis",    "trame",     "aquarelle",
                                                        "nuit",      "couleurs", "etat-major"};
};

// The drawing shape of a power system.
enum class SchemaSysteme : std::uint8_t { Roue, Paliers, Balance, Puissance, Flux };
template <>
struct TableCles<SchemaSysteme> {
  static constexpr std::string_view nom = "schema_systeme";
  static constexpr std::array<std::string_view, 5> cles{"roue", "paliers", "balance", "puissance", "flux"};
};

// The state of a chapter.
enum class EtatChapitre : std::uint8_t { Fini, EnCours, AVenir };
template <>
struct TableCles<EtatChapitre> {
  static constexpr std::string_view nom = "etat_chapitre";
  static constexpr std::array<std::string_view, 3> cles{"fini", "en_cours", "a_venir"};
};

// One extra spelling accepted on reading.
struct Synonyme {
  std::string_view texte;
  std::size_t ordre;
};
inline constexpr std::array<Synonyme, 5> SYNONYMES_CLASSE_FAIT{
    {{"personnage", 0}, {"pouvoir", 2}, {"regle", 4}, {"règle", 4}, {"règles", 4}}};
inline constexpr std::array<Synonyme, 11> SYNONYMES_GENRE_CHAMP{{{"list", 1},
                                                                 {"lignes", 1},
                                                                 {"note", 2},
                                                                 {"gauge", 2},
                                                                 {"stages", 4},
                                                                 {"evolution", 4},
                                                                 {"évolution", 4},
                                                                 {"number", 5},
                                                                 {"chiffre", 5},
                                                                 {"choice", 6},
                                                                 {"rang", 6}}};
inline constexpr std::array<Synonyme, 5> SYNONYMES_STYLE_CARTE{
    {{"sumie", 1}, {"neon", 4}, {"biomes", 5}, {"etat_major", 6}, {"etatmajor", 6}}};

// Readers. Exact ones compare byte for byte; the two lenient ones (classe, genre de champ)
// trim Unicode white space and lower-case fully first. None of them fails.
std::optional<Ton> lire_ton(std::string_view texte);
std::optional<ClasseFait> lire_classe_fait_souple(std::string_view texte);
std::optional<GenreEntite> lire_genre_entite(std::string_view texte);
std::optional<NatureLienLore> lire_nature_lien_lore(std::string_view texte);
SortePropositionPouvoir lire_sorte_proposition(std::string_view texte);
EtatPropositionPouvoir lire_etat_proposition(std::string_view texte);
GenreChamp lire_genre_champ(std::string_view texte);
std::optional<StyleCarte> lire_style_carte(std::string_view texte);
SchemaSysteme lire_schema_systeme(std::string_view texte);
std::optional<EtatChapitre> lire_etat_chapitre(std::string_view texte);

// Display title of a stored discussion from its kind.
struct TitreDiscussion {
  std::string_view genre;
  std::string_view titre;
};
inline constexpr std::array<TitreDiscussion, 8> TITRES_DISCUSSION{{{"aide", "Aide"},
                                                                   {"lien", "Lien"},
                                                                   {"rebond", "Rebond de séance"},
                                                                   {"conseil", "Conseil du jour"},
                                                                   {"recap", "Récap"},
                                                                   {"trous", "Cherche les trous"},
                                                                   {"bible", "Relecture de la Bible"},
                                                                   {"portrait", "Portrait"}}};
inline constexpr std::string_view TITRE_DISCUSSION_DEFAUT = "Agent";
std::string_view titre_discussion(std::string_view genre);

}  // namespace zarn
