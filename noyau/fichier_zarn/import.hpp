#pragma once
// A project file turned into a new manga of the live database, with every id shifted past
// the existing ones. All or nothing, but for a picture the SVG cleaner refuses: that one is left
// empty and named.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "noyau/base/connexion.hpp"
#include "noyau/erreur.hpp"
#include "noyau/fichier_zarn/copie.hpp"
#include "noyau/fichier_zarn/format.hpp"
#include "noyau/fichier_zarn/lecture.hpp"
#include "types/json.hpp"

namespace zarn {

// A picture of the file the SVG cleaner refuses (an older version stored it as it came): its row
// comes in with the empty drawing instead, and the author is told which.
struct ImageLaisseeVide {
  std::string table;
  std::int64_t id = 0;  // the new row's
  std::string nom;
  bool operator==(const ImageLaisseeVide&) const = default;
};

struct ProjetImporte {
  std::string titre;
  Manifeste manifeste;
  std::int64_t manga_id = 0;
  std::vector<ImageLaisseeVide> images_vides;
};

// The first bytes of a picture that tell what it is.
inline constexpr std::size_t TETE_IMAGE = 2048;

// One image entry waiting to be put back; its bytes stay in the archive until then.
struct ImageProjet {
  std::string table;
  std::string colonne;
  std::int64_t id = 0;
  std::string entree;
  std::uint64_t taille = 0;
  std::string debut;  // up to TETE_IMAGE bytes, read with the entry's digest
};

// One object of a schema as it is compared. Tables and indexes by their structure, so that
// the same schema written with other spacing still matches; triggers, views and virtual tables
// by their text with white space folded; SQLite's statistics tables not at all (PRAGMA
// optimize may add them on either side).
struct ObjetSchema {
  std::string type;
  std::string table;
  std::string description;
  bool operator==(const ObjetSchema&) const = default;
};
using SchemaBase = std::map<std::string, ObjetSchema>;  // by name

// What a file is compared with: the live database's schema version, its schema and the plan of
// one project's tables. They change only when the migrations run, at start: read once under
// the lock, then used without it.
struct ReferenceImport {
  std::int64_t version = 0;
  SchemaBase schema;
  std::vector<TableProjet> plan;
};
Resultat<ReferenceImport> lire_reference_import(Connexion& c);

// A file checked whole, its database copied, migrated and checked in a private temporary file:
// everything that can refuse a file, done without the database lock. The file's bytes must
// outlive it: the pictures are read from them again when the copy is attached.
struct CopieImport {
  Manifeste manifeste;
  std::vector<TableProjet> plan;
  std::int64_t version = 0;  // the live version the copy was checked against
  ArchiveZip archive;
  // Pictures that go from the archive straight into the live rows.
  std::vector<ImageProjet> directes;
  BaseTemporaire temporaire;
};
Resultat<CopieImport> preparer_import(const ReferenceImport& reference, std::string_view octets,
                                      std::uint64_t budget = BUDGET_LECTURE);

// Under the lock: the checked copy added to the live database as a new manga, in one
// transaction.
Resultat<ProjetImporte> attacher_import(Connexion& c, const CopieImport& copie);

// The three steps on the live connection, already locked by avec_base. `octets` is the whole
// file.
Resultat<ProjetImporte> importer_projet(Connexion& c, std::string_view octets);

// The same with a smaller reading budget (tests of the budget).
Resultat<ProjetImporte> importer_projet(Connexion& c, std::string_view octets, std::uint64_t budget);

// images/<table>/<column>/<id>[.<ext>]; absent when the name breaks the rule.
std::optional<ImageProjet> lire_nom_image(std::string_view nom);

// Shifts the integers found at the path by `decalage`. An id whose shifted value `garder`
// refuses (it points at no row of this import) becomes null.
void decaler_json(json::Json& valeur, std::span<const std::string> segments, std::int64_t decalage,
                  const std::function<bool(std::int64_t)>& garder);

using Decalages = std::map<std::string, std::int64_t, std::less<>>;

// "col" + offset when the target table is shifted, else the quoted column.
std::string expression_decalee(const Decalages& decalages, std::string_view cible, std::string_view colonne);

// True when a live manga carries this sync uuid.
Resultat<bool> projet_deja_present(Connexion& c, std::string_view uuid);

}  // namespace zarn
