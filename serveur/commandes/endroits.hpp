#pragma once
// Places of the story named in words: "ici", "le chapitre 3", "le troisième arc", "le dernier
// chapitre de la partie 2", "le chapitre du tournoi". A phrase becomes one part, arc or chapter
// of the story map, with a note when a title had to be guessed among equals.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "noyau/erreur.hpp"
#include "serveur/carte_histoire/monde.hpp"
#include "serveur/commandes/ressemblance.hpp"
#include "serveur/commandes/resultats.hpp"
#include "types/place.hpp"

namespace zarn::commandes {

struct EndroitDesigne {
  Place place;
  std::optional<std::string> note;
};

struct Ordinal {
  bool dernier = false;
  std::int64_t rang = 0;  // from 1, when not the last
};

// The words of a folded text (cut at single spaces, empty ones skipped), as views into it.
std::vector<std::string_view> mots_de(std::string_view plie);

// One folded word: "chapitre", "ch", "tome", "arc"...
std::optional<NiveauPlace> niveau_du_mot(std::string_view mot);
bool contient_mot_de_niveau(std::string_view plie);
// "3", "3e", "1er", "troisième", "dernier"... (folded).
std::optional<Ordinal> ordinal_depuis_mot(std::string_view mot);

// The viewed place seen at the wanted level (itself without a hint); none for a place not in the map.
std::optional<Place> monter_au_niveau(const Monde& monde, const Place& vu, std::optional<NiveauPlace> indice);
std::optional<Place> element_au_rang(const Monde& monde, NiveauPlace niveau, Ordinal ordinal,
                                     std::optional<Place> parent);

Resultat<EndroitDesigne> designer_endroit(const Monde& monde, std::string_view phrase,
                                          std::optional<NiveauPlace> indice, const std::optional<Place>& vu);

// Where an idea goes: a sheet (a phrase without level word is first looked up among the sheets)
// or a place of the story.
using EndroitOuFiche = std::variant<FicheTrouvee, EndroitDesigne>;
Resultat<EndroitOuFiche> resoudre_endroit(const Monde& monde, const std::vector<Fiche>& fiches, std::string_view phrase,
                                          const LieuVu& vu);

// "Chapitre 3 « Le tournoi »"; the bare word for an element not in the map.
std::string libelle_niveau(const Monde& monde, NiveauPlace niveau, std::int64_t id);
std::string lien_niveau(std::int64_t manga_id, NiveauPlace niveau, std::int64_t id);
bool dans_monde(const Monde& monde, const Place& place);
// The element's title in the map; empty when it is not there.
std::string titre_dans_monde(const Monde& monde, const Place& place);

}  // namespace zarn::commandes
