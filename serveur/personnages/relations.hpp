#pragma once
// Links between two characters of a manga, and what each link becomes from a chapter on (its
// states). Every write is checked whole before it is made; the caller reloads the characters
// map on the same locked connection.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "noyau/base/connexion.hpp"
#include "noyau/erreur.hpp"
#include "serveur/communs/ordre.hpp"
#include "types/enumerations.hpp"
#include "types/json_enregistrement.hpp"

namespace zarn {

struct EtatRelation {
  std::int64_t id = 0;
  std::int64_t chapitre_id = 0;
  std::string nature;  // empty only when the link breaks
  std::string detail;
  Ton ton = Ton::Neutre;
  bool rompue = false;
};

struct Relation {
  std::int64_t id = 0;
  std::int64_t de = 0;
  std::int64_t vers = 0;
  std::string nature;
  std::string detail;
  Ton ton = Ton::Neutre;
  std::optional<std::int64_t> debut;  // the birth chapter; none: from the start
  std::vector<EtatRelation> etats;    // in the story order of their chapters
};

// The link as the author writes it (create or change).
struct NouvelleRelation {
  std::int64_t de = 0;
  std::int64_t vers = 0;
  std::string nature;
  std::string detail;
  std::optional<std::int64_t> debut;
  Ton ton = Ton::Neutre;
};

struct NouvelEtat {
  std::int64_t chapitre_id = 0;
  std::string nature;
  std::string detail;
  bool rompue = false;
  Ton ton = Ton::Neutre;
};

void champs_json(EcrivainJson& ecr, const EtatRelation& e);
void champs_json(EcrivainJson& e, const Relation& r);

// The colour a free word names: the folded text must be a colour or one of its synonyms whole.
Ton ton_depuis_nature(std::optional<std::string_view> nature);

// The link between two sheets in either direction (the oldest when there are several), without
// its states.
Resultat<std::optional<Relation>> trouver_relation_entre(Connexion& c, std::int64_t manga_id, std::int64_t fiche_a,
                                                         std::int64_t fiche_b);
// Introuvable unless the link is one of the manga's.
Resultat<void> verifier_relation(Connexion& c, std::int64_t manga_id, std::int64_t relation_id);

enum class ModeRelation { Creation, Modification };
// The checks of a link before it is stored, in order; gives the trimmed nature. In update mode a
// new birth chapter may not come after one of the link's states.
Resultat<std::string> valider_relation(Connexion& c, std::int64_t manga_id, ModeRelation mode, std::int64_t relation_id,
                                       const NouvelleRelation& n);

// Each gives the id of the link or state written. A change or a state that names the `version`
// of the link it was read at (the link with its states) is refused, ChangeAilleurs with nothing
// written, when the stored link has another one; the agent's tools name none.
Resultat<std::int64_t> ajouter_relation(Connexion& c, std::int64_t manga_id, const NouvelleRelation& n);
Resultat<std::int64_t> modifier_relation(Connexion& c, std::int64_t manga_id, std::int64_t relation_id,
                                         const NouvelleRelation& n,
                                         const std::optional<std::string>& version = std::nullopt);
// Creates or replaces the link's state at that chapter (a replaced state keeps its id).
Resultat<std::int64_t> poser_etat_relation(Connexion& c, std::int64_t manga_id, std::int64_t relation_id,
                                           const NouvelEtat& e,
                                           const std::optional<std::string>& version = std::nullopt);
// The link goes with its states.
Resultat<void> retirer_relation(Connexion& c, std::int64_t manga_id, std::int64_t relation_id);
// Only through its own link: Introuvable for a state of another link.
Resultat<void> retirer_etat_relation(Connexion& c, std::int64_t manga_id, std::int64_t relation_id,
                                     std::int64_t etat_id);

// Every link of the manga in id order with its states in the story order of their chapters, in
// two queries: the chapters' order is taken from the manga's arcs, already read.
Resultat<std::vector<Relation>> lister_relations(Connexion& c, std::int64_t manga_id, const std::vector<ArcLu>& arcs);
// The same, reading the arcs first.
Resultat<std::vector<Relation>> lister_relations(Connexion& c, std::int64_t manga_id);
// The links of one sheet (either end), in the same order and form, reading only them.
Resultat<std::vector<Relation>> lister_relations_de(Connexion& c, std::int64_t manga_id, std::int64_t fiche_id);

}  // namespace zarn
