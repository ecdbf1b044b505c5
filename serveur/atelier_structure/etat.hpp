#pragma once
// The structure workshop's page: places of the drama, symbols with their appearances,
// revelations, one voice per character, dialogue exchanges and the lore sheets. Every write of
// the structure workshop answers it, loaded again on the same locked connection; the campaign's
// coach reads it too.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "noyau/base/connexion.hpp"
#include "types/atelier.hpp"
#include "types/enumerations.hpp"
#include "types/json.hpp"
#include "types/json_enregistrement.hpp"

namespace zarn {

struct LieuDrame {
  std::int64_t id = 0;
  std::string nom;
  std::string role;  // "", depart, faiblesse, liberte, arene or retour
  std::string reflet;
  std::string changement;
  std::optional<std::int64_t> lore_id;
  std::string lore_nom;  // empty without a sheet
  // In a save only (never written back, nor part of the version): the version of the record as
  // the screen read it, a save over one changed since being refused. The same in the records below.
  std::optional<std::string> version;
};

struct Apparition {
  std::int64_t scene_id = 0;
  std::string sens;
};

struct Symbole {
  std::int64_t id = 0;
  std::string nom;
  std::string debut;
  std::string fin;
  std::vector<Apparition> apparitions;  // in the story order of their scenes
  std::optional<std::string> version;
};

enum class GenreRevelation : std::uint8_t { Revelation, Retournement };
template <>
struct TableCles<GenreRevelation> {
  static constexpr std::string_view nom = "genre";
  static constexpr std::array<std::string_view, 2> cles{"revelation", "retournement"};
};

struct Revelation {
  std::int64_t id = 0;
  std::string texte;
  GenreRevelation genre = GenreRevelation::Revelation;
  std::optional<std::int64_t> chapitre_id;
  std::int8_t force = 0;  // stored between 1 and 3
  std::optional<std::string> version;
};

struct Voix {
  std::int64_t fiche_id = 0;
  std::string nom;  // the sheet's own name
  std::string maniere, mots, tics, jamais;
  std::optional<std::string> version;
};

// Not the agent's help exchange: the subtext of a dialogue exchange.
struct Echange {
  std::int64_t id = 0;
  std::string titre;
  std::optional<std::int64_t> scene_id;
  std::string dit, veut, cache, entend;
  std::optional<std::string> version;
};

struct EtatTovik {
  std::vector<LieuDrame> lieux;
  std::vector<Symbole> symboles;
  std::vector<Revelation> revelations;
  std::vector<Voix> voix;  // one per character sheet, by sheet id
  std::vector<Echange> echanges;
  std::vector<IdNom> fiches_lore;  // every lore sheet, by name ignoring ASCII case
};

void champs_json(EcrivainJson& e, const LieuDrame& l);
void champs_json(EcrivainJson& e, const Apparition& a);
void champs_json(EcrivainJson& e, const Symbole& s);
void champs_json(EcrivainJson& e, const Revelation& r);
void champs_json(EcrivainJson& e, const Voix& v);
void champs_json(EcrivainJson& ecr, const Echange& e);
// Six lists in that order, each record with its version last; fiches_lore as [id, name] arrays.
void champs_json(EcrivainJson& ecr, const EtatTovik& e);

// A save that names a version (an update of a record a screen read) is refused, ChangeAilleurs,
// when the workshop's record of that id (a voice: of that sheet) has another one now; Introuvable
// when it is gone. Nothing to check for a creation or a save that names none.
Resultat<void> verifier_version_tovik(Connexion& c, std::int64_t manga_id, const LieuDrame& l);
Resultat<void> verifier_version_tovik(Connexion& c, std::int64_t manga_id, const Symbole& s);
Resultat<void> verifier_version_tovik(Connexion& c, std::int64_t manga_id, const Revelation& r);
Resultat<void> verifier_version_tovik(Connexion& c, std::int64_t manga_id, const Voix& v);
Resultat<void> verifier_version_tovik(Connexion& c, std::int64_t manga_id, const Echange& e);

Resultat<EtatTovik> charger_atelier_tovik(Connexion& c, std::int64_t manga_id);

// The tables the structure workshop names in its SQL. Their names are constants of the code;
// nothing from a request ever becomes part of an SQL text.
enum class TableAtelier : std::uint8_t { Lieu, Symbole, Revelation, Echange, Scene, LoreFiche };

// The kinds of item that removal and moving take, by their path word ("lieu", "symbole",
// "revelation", "echange", exactly); any other word, "voix" included, names none.
std::optional<TableAtelier> table_element_tovik(std::string_view genre);

// Succeeds when the table holds that id in that manga: Introuvable otherwise, so an item of
// another manga reads as a missing one.
Resultat<void> verifier_element_atelier(Connexion& c, TableAtelier table, std::int64_t manga_id, std::int64_t id);

// The rang a new item of one of the four ordered lists takes: one more than the highest.
Resultat<std::int64_t> rang_suivant_atelier(Connexion& c, TableAtelier table, std::int64_t manga_id);

// Every row of a stepping statement of two columns, an id and a text.
Resultat<std::vector<IdNom>> lignes_id_nom(SQLite::Statement& st);

}  // namespace zarn
