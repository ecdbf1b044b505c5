#pragma once
// The table of candidate names of one analysis. A name enters it declared (a speaker of a
// script, a line of notes) or found in a chapter's text; either way it is cleaned (a leading
// title dropped and kept as an alias, capitals title-cased) and folded into its key, so that
// Élise, ÉLISE and Elise are one candidate. Every occurrence is written down as a mention, for
// the merging and the relations found at the end.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "types/import.hpp"

namespace zarn::manuscrit {

// Kinds in the order of the votes and of the entity list: personnage, lieu, objet, faction,
// terme, pouvoir (the order of GenreEntite).
inline constexpr std::size_t NOMBRE_SORTES = 6;
inline constexpr std::size_t NOMBRE_LIENS = 5;  // allie, rival, amour, famille, mentor

struct SourceCandidat {
  std::optional<std::size_t> chapitre;
  std::size_t texte = 0;     // in Extracteur::textes
  std::size_t position = 0;  // byte offset in that text

  bool operator==(const SourceCandidat&) const = default;
};

// Looks a text up by its view, without making a string of it.
struct HachageTexte {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

struct Candidat {
  std::optional<SourceCandidat> premiere_source;                // set once
  std::vector<std::pair<std::string, std::uint32_t>> graphies;  // written forms and counts, by first appearance
  // Where each form is in `graphies`: a manuscript may write one name in any number of letter
  // cases. Made again whenever `graphies` was changed without it.
  std::unordered_map<std::string, std::size_t, HachageTexte, std::equal_to<>> rang_graphies;
  std::vector<std::string> mots;  // the key's words without particles
  std::string role;
  std::optional<std::string> description;
  std::array<std::int32_t, NOMBRE_SORTES> votes{};
  std::uint64_t repliques = 0;
  std::set<std::string> alias;
  std::size_t parent = 0;               // its own row until merged
  std::uint32_t occurrences = 0;        // strong: inside a sentence, after a title, or declared
  std::uint32_t occurrences_debut = 0;  // weak: opening a sentence without a title
  bool capitales_seules = true;
  bool inscrit = false;  // declared by a speaker line or a notes line
  bool alias_ambigu = false;
  std::optional<GenreEntite> sorte_imposee;
};

struct Mention {
  std::optional<std::size_t> chapitre;
  std::size_t candidat = 0;
  std::size_t texte = 0;
  std::size_t position = 0;                          // 0 for a registration
  std::uint32_t rang = 0;                            // global token number
  std::uint32_t ligne = 0;                           // global line number
  std::array<std::uint8_t, NOMBRE_LIENS> indices{};  // relation words near the name, 0 to 3
};

struct TexteExtrait {
  std::string fichier;
  std::string texte;
};

struct Extracteur {
  std::vector<Candidat> candidats;
  std::vector<Mention> mentions;
  std::vector<TexteExtrait> textes;
  std::vector<FaitTrouve> faits;
  std::vector<EvenementTrouve> evenements;
  std::unordered_map<std::string, std::size_t> index;         // key to row
  std::unordered_map<std::string, std::uint32_t> minuscules;  // folded words seen without a capital
  std::uint32_t ordre = 0;
  std::uint32_t ligne = 0;
  // What was already found, so that a repeat is refused without going through the lists.
  std::unordered_set<std::string> evenements_vus;  // year and title
  std::unordered_set<std::string> faits_vus;
  std::array<std::size_t, 5> faits_par_classe{};  // in the order of ClasseFait
};

struct NomNettoye {
  std::string nom;
  std::optional<std::string> alias;  // the name with its title, when a title was dropped
};

// White space collapsed; a leading title dropped ("Capitaine Voran" gives Voran, alias
// "Capitaine Voran"); a name all in capitals title-cased. Nothing for an empty name.
std::optional<NomNettoye> nettoyer_nom(std::string_view nom);
// Each piece between spaces: its first character upper-cased, the rest lower-cased.
std::string capitaliser_mots(std::string_view texte);
// At least one letter, and every letter upper case.
bool tout_en_capitales(std::string_view texte);
// The words of a folded name between spaces, without the particles (de, von, of…).
std::vector<std::string> mots_du_nom(std::string_view cle);
// The row of the key's candidate, created with these words when the key is new.
std::size_t trouver_candidat(Extracteur& ex, std::string cle, std::vector<std::string> mots);
// One more of this written form.
void compter_graphie(Candidat& c, std::string_view graphie);

// A declared name: a speaker of a script (`locuteur`, one dialogue line) or a line of notes (a
// role and aliases). The first registration gives the description and the first source.
void inscrire_nom(Extracteur& ex, std::string_view nom, bool locuteur, std::string_view role,
                  const std::vector<std::string>& alias, std::string_view description,
                  std::optional<std::size_t> chapitre, std::uint64_t repliques);

}  // namespace zarn::manuscrit
