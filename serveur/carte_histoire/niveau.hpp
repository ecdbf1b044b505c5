#pragma once
// The page of one part, arc or chapter: where it stands in the story, what it holds, the ideas
// placed on it or below it, the links born, changed or broken in its chapters and the characters
// concerned. Built on the story map, so numbers, states and neighbours agree with it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "noyau/base/connexion.hpp"
#include "noyau/erreur.hpp"
#include "serveur/carte_histoire/monde.hpp"
#include "serveur/communs/fiches.hpp"
#include "types/enumerations.hpp"
#include "types/json_enregistrement.hpp"

namespace zarn {

// The page shows at most this many ideas: the newest, oldest first.
inline constexpr std::size_t IDEES_NIVEAU_MAX = 300;

struct RepereNiveau {
  Place place;
  std::string titre;
  std::optional<std::uint64_t> numero;  // chapters only
  std::optional<EtatChapitre> etat;     // chapters only
};

struct IdeeNiveau {
  Idee idee;
  std::optional<std::string> fiche;  // the name of its sheet
  Place place;
  std::string ou;  // "Partie : …", "Arc : …", "Chapitre n : …"
};

enum class GenreLien : std::uint8_t { Nait, Change, Rompt };
template <>
struct TableCles<GenreLien> {
  static constexpr std::string_view nom = "genre_lien";
  static constexpr std::array<std::string_view, 3> cles{"nait", "change", "rompt"};
};

struct LienNiveau {
  std::string de;
  std::string vers;
  std::string nature;
  Ton ton = Ton::Neutre;
  GenreLien genre = GenreLien::Nait;
  std::string chapitre;  // "Chapitre n : titre", empty when the chapter is not on the map
};

struct VueNiveau {
  MangaLu manga;
  Place place;
  std::string titre;
  std::string resume;
  std::optional<RepereNiveau> partie;  // arc and chapter pages
  std::optional<RepereNiveau> arc;     // chapter pages
  std::optional<std::uint64_t> numero;
  std::optional<EtatChapitre> etat;
  std::optional<EtatChapitre> marque;
  std::uint64_t total = 0;              // chapters of the whole manga
  std::vector<RepereNiveau> arcs;       // part pages
  std::vector<RepereNiveau> chapitres;  // part and arc pages
  std::vector<IdeeNiveau> idees;
  std::vector<Fiche> personnages;         // character sheets of the ideas and links, at first mention
  std::vector<LienNiveau> liens;          // births first, then changes and breaks
  std::optional<RepereNiveau> precedent;  // same level, story order, across arcs and parts
  std::optional<RepereNiveau> suivant;
  std::vector<Etoile> etoiles;  // the stars on the element's chapters
  std::vector<Fiche> fiches;    // every sheet of the manga
  bool courant = false;         // a chapter page of the map's current chapter
};

// Introuvable when the element is not one of the manga's. A fixed number of statements.
Resultat<VueNiveau> charger_niveau(Connexion& c, std::int64_t manga_id, const Place& place);

// The version of the element's title and summary, which the page's form writes back whole; the
// page's last key ("version").
std::string version_niveau(const VueNiveau& v);

// {"place","titre","numero","etat"}
void champs_json(EcrivainJson& e, const RepereNiveau& r);
// {"idee","fiche","place","ou"}
void champs_json(EcrivainJson& e, const IdeeNiveau& i);
// {"de","vers","nature","ton","genre","chapitre"}
void champs_json(EcrivainJson& e, const LienNiveau& l);
void champs_json(EcrivainJson& e, const VueNiveau& v);

}  // namespace zarn
