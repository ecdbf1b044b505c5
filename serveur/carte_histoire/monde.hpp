#pragma once
// The story map of one manga: its parts, its arcs with their chapters in story order, each
// chapter's running number and state, the ideas counted on each element, the chapter the author
// works on and the seven structure stars. Every write of the map screen answers with it, and the
// level page is built on it, so both always agree on numbers, states and order.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "noyau/base/connexion.hpp"
#include "noyau/base/lectures.hpp"
#include "noyau/erreur.hpp"
#include "serveur/communs/ordre.hpp"
#include "serveur/communs/place.hpp"
#include "types/enumerations.hpp"
#include "types/json_enregistrement.hpp"

namespace zarn {

struct PartieLue {
  std::int64_t id = 0;
  std::int64_t rang = 0;
  std::string titre;
  std::string resume;
};

struct ChapitreMonde {
  std::int64_t chapitre_id = 0;
  std::uint64_t numero = 0;  // 1-based, across the whole manga
  EtatChapitre etat = EtatChapitre::AVenir;
  std::uint64_t idees = 0;  // counted placed ideas on this chapter alone
};

struct CompteIdees {
  std::int64_t id = 0;
  std::uint64_t idees = 0;
};

struct Etoile {
  std::string cle;
  std::string titre;       // the key: the interface shows its own label
  std::uint64_t rang = 0;  // 1 to 7
  bool trouvee = false;    // a campaign answer of that step is not blank
  std::optional<std::int64_t> chapitre_id;
};

struct Monde {
  MangaLu manga;
  std::vector<PartieLue> parties;          // by rang, then id
  std::vector<ArcLu> arcs;                 // story order
  std::vector<ChapitreMonde> chapitres;    // story order, aligned with the arcs' chapters
  std::vector<CompteIdees> idees_parties;  // by id, only parts with a counted idea
  std::vector<CompteIdees> idees_arcs;
  std::optional<std::int64_t> courant;  // stored, else computed; none without chapters
  std::vector<Etoile> etoiles;          // always the seven steps, in their order
};

// Reads only, in a fixed number of statements whatever the size of the story.
Resultat<Monde> charger_monde(Connexion& c, std::int64_t manga_id);

// Only the manga, its parts and its arcs with their chapters (no counts, cursor nor stars): what
// naming a place in words needs.
Resultat<Monde> charger_squelette(Connexion& c, std::int64_t manga_id);

// Counted placed ideas per element of one level, by id: ideas of the manga whose statut is
// neither propose nor ecarte. An idea placed on a chapter counts for that chapter only.
Resultat<std::vector<CompteIdees>> compter_idees_placees(Connexion& c, std::int64_t manga_id, NiveauPlace niveau);
// The count of one element in such a list, 0 when absent.
std::uint64_t idees_de(const std::vector<CompteIdees>& comptes, std::int64_t id);
// The same count for one chapter alone, from the placements' index.
std::uint64_t compter_idees_chapitre(Connexion& c, std::int64_t manga_id, std::int64_t chapitre_id);

// The stored pawn's chapter, if any.
Resultat<std::optional<std::int64_t>> lire_curseur(Connexion& c, std::int64_t manga_id);
// Without a stored pawn: the first chapter in story order with no mark, no summary and no counted
// idea, else the last chapter.
std::optional<std::int64_t> curseur_par_defaut(const std::vector<ArcLu>& arcs, const std::vector<CompteIdees>& comptes);
// A chapter's state from its mark, the pawn, its summary and its counted ideas.
EtatChapitre etat_du_chapitre(const ChapitreLu& ch, std::uint64_t idees, std::optional<std::int64_t> courant);

Resultat<std::vector<Etoile>> lire_etoiles(Connexion& c, std::int64_t manga_id);

// "- Chapitre {numero} : {titre}" and " — {summary cut to 160}" when it is not blank, for the
// story positions [debut, fin) that exist (0-based, across the arcs in order).
std::vector<std::string> lignes_chapitres(const std::vector<ArcLu>& arcs, std::size_t debut, std::size_t fin);

// {"id","rang","titre","resume"}
void champs_json(EcrivainJson& e, const PartieLue& p);
// {"chapitre_id","numero","etat","idees"}
void champs_json(EcrivainJson& e, const ChapitreMonde& ch);
// {"id","idees"}
void champs_json(EcrivainJson& e, const CompteIdees& c);
// {"cle","titre","rang","trouvee","chapitre_id"}
void champs_json(EcrivainJson& ecr, const Etoile& e);
// {"manga","parties","arcs","chapitres","idees_parties","idees_arcs","courant","etoiles"}
void champs_json(EcrivainJson& e, const Monde& monde);

}  // namespace zarn
