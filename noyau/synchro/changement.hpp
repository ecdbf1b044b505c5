#pragma once
// One row change as it travels between devices, and its JSON text:
// {"table":…,"uuid":…,"hlc":…,"efface":…,"colonnes":{…}}, compact, keys in that order, the
// columns in ascending byte order of their names, then, each only when the change has it,
// "remplace":…, "base":…, "rang":…, "redatee":true and "garde":true. A column value is null, a
// number, a text, {"ref": uuid} for a reference to another synchronised row, or {"b64": padded
// base64} for bytes. Older builds ignore the keys after "colonnes".
#include <map>
#include <string>
#include <string_view>

#include "noyau/erreur.hpp"
#include "types/json.hpp"

namespace zarn::synchro {

// Column name -> value; std::map keeps the names in byte order.
using ColonnesChangement = std::map<std::string, json::Json>;

struct Changement {
  std::string table;
  std::string uuid;
  std::string hlc;
  bool efface = false;
  ColonnesChangement colonnes;  // empty for a deletion
  // The clock text of the version this change was made from, when the change's own clock lies
  // below it (horloge.hpp: estampiller_borne); empty otherwise. A device holding that version takes
  // this change as its successor, whatever their clocks say.
  std::string remplace = {};
  // The clock text of the version this device held when the row was changed (histoire.hpp); empty
  // for a row's first version, and in the changes of older builds.
  std::string base = {};
  // The highest clock of the line of versions this one ends (its own, its base's...), when it lies
  // above both its own clock and `remplace`; empty otherwise (rang_de_changement).
  std::string rang = {};
  // The version `base` again, unchanged, under a clock of today (releve.hpp: a version stamped while
  // this device's date ran ahead): whoever follows that version already holds this one.
  bool redatee = false;
  // A text kept from a losing version wrote this version of the row (an idea, conflits.hpp).
  bool garde = false;

  bool operator==(const Changement&) const = default;
};

// Writing cannot fail: texts that are not UTF-8 never reach a change (the row reader refuses
// them), and the writer would print U+FFFD for them anyway.
std::string ecrire_changement(const Changement& ch);
// Appends the same text, for packets and journals written in one pass.
void ajouter_changement(std::string& sortie, const Changement& ch);
// The same with the columns' object already written (lecture_ligne.hpp: ecrire_colonnes) in place
// of `ch.colonnes`.
void ajouter_changement(std::string& sortie, const Changement& ch, std::string_view colonnes);

// `table`, `uuid` and `hlc` are required texts; a missing `efface`, `redatee` or `garde` is false,
// a missing `colonnes` empty and a missing `remplace`, `base` or `rang` empty; other keys are
// ignored; a key given twice is refused. The refusal is
// Erreur::Synchro with the reader's French message.
Resultat<Changement> lire_changement(std::string_view texte);
// The same from a value already read (an element of a packet's array); the columns' values are
// moved out of it, not copied: a large receive holds every change at once.
Resultat<Changement> changement_de_json(json::Json&& valeur);

}  // namespace zarn::synchro
