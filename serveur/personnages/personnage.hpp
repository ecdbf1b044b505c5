#pragma once
// The card of one character: everything the author has written about it, read in a fixed number
// of queries. It also feeds the model's portrait of the character.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "noyau/base/connexion.hpp"
#include "noyau/erreur.hpp"
#include "serveur/communs/fiches.hpp"
#include "serveur/personnages/relations.hpp"
#include "types/json_enregistrement.hpp"

namespace zarn {

inline constexpr std::int64_t IDEES_CARTE = 30;

struct EtapePersonnage {
  std::string cle;
  unsigned rang = 0;                // path position, 0 for a key without one
  std::string titre;                // the lesson's title
  std::vector<std::string> textes;  // the answering ideas, in answer order
};

struct LienPersonnage {
  Relation relation;  // as stored: de and vers keep their direction
  Fiche autre;        // the sheet at the other end
};

struct VuePersonnage {
  Fiche fiche;
  std::vector<Idee> idees;  // the newest kept ideas, at most IDEES_CARTE, oldest first
  std::uint64_t idees_total = 0;
  std::vector<EtapePersonnage> etapes;  // in path order
  std::vector<LienPersonnage> liens;    // in link id order
  std::vector<std::string> lieux;       // names of the maps where the sheet is pinned, once each
};

void champs_json(EcrivainJson& e, const EtapePersonnage& etape);
void champs_json(EcrivainJson& e, const LienPersonnage& l);
void champs_json(EcrivainJson& e, const VuePersonnage& v);

// Introuvable for a sheet that is not a character of this manga.
Resultat<VuePersonnage> charger_personnage(Connexion& c, std::int64_t manga_id, std::int64_t fiche_id);

Resultat<std::uint64_t> compter_idees_fiche(Connexion& c, std::int64_t fiche_id);
Resultat<std::vector<EtapePersonnage>> etapes_personnage(Connexion& c, std::int64_t manga_id, std::int64_t fiche_id);
// Only the maps of this manga.
Resultat<std::vector<std::string>> cartes_personnage(Connexion& c, std::int64_t manga_id, std::int64_t fiche_id);
// The links that touch the sheet, each with its other end; a link whose other end is not among
// the sheets is dropped.
std::vector<LienPersonnage> liens_personnage(const std::vector<Relation>& relations, std::int64_t fiche_id,
                                             const std::unordered_map<std::int64_t, Fiche>& fiches);

}  // namespace zarn
