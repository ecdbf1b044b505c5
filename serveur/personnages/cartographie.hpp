#pragma once
// The characters map: the whole state of the characters screen in one reply (each character with
// how much is written about it, every link with its states, the arcs and chapters of the
// timeline), in a fixed number of queries whatever the size of the story.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "noyau/base/connexion.hpp"
#include "noyau/erreur.hpp"
#include "serveur/communs/fiches.hpp"
#include "serveur/communs/ordre.hpp"
#include "serveur/personnages/relations.hpp"
#include "types/json_enregistrement.hpp"

namespace zarn {

struct PersonnageCarte {
  Fiche fiche;
  std::uint64_t idees = 0;              // kept ideas filed under the sheet
  std::optional<std::string> accroche;  // the oldest of them, whole
  std::vector<std::string> etapes;      // guided-path steps they answer, once each, in path order
};

struct Cartographie {
  std::vector<PersonnageCarte> personnages;  // character sheets only, in sheet-list order
  std::vector<Relation> relations;
  std::vector<ArcLu> chronologie;
};

void champs_json(EcrivainJson& e, const PersonnageCarte& p);
void champs_json(EcrivainJson& e, const Cartographie& carte);

// The position 1 to 15 of a guided-path step key, none for any other text.
std::optional<unsigned> rang_etape_parcours(std::string_view cle);

// Introuvable for a manga that does not exist.
Resultat<Cartographie> charger_cartographie(Connexion& c, std::int64_t manga_id);

}  // namespace zarn
