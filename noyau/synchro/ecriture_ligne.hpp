#pragma once
// Writing a received change: its JSON column values back into SQL values (references by uuid
// into local rowids), the row written by one statement built for its table, and the burial of a
// deleted or dropped row's registration. Runs inside the receive's transaction, triggers paused.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "noyau/base/connexion.hpp"
#include "noyau/erreur.hpp"
#include "noyau/synchro/changement.hpp"
#include "noyau/synchro/description.hpp"
#include "noyau/synchro/vue_valeur.hpp"
#include "types/image_svg.hpp"

namespace zarn::synchro {

// The bytes of a BLOB value (a plain std::string is a TEXT).
struct BlobSql {
  std::string octets;
  bool operator==(const BlobSql&) const = default;
};

// A BLOB whose bytes the caller holds for as long as the values (a received picture): handed to
// SQLite as they are, never copied.
struct BlobEmprunte {
  std::string_view octets;
  bool operator==(const BlobEmprunte& autre) const { return octets == autre.octets; }
};

// NULL, INTEGER, REAL, TEXT or BLOB.
using ValeurSql = std::variant<std::monostate, std::int64_t, double, std::string, BlobSql, BlobEmprunte>;

// (column, value) in the byte order of the column names.
using ValeursLigne = std::vector<std::pair<std::string, ValeurSql>>;

// A reference points to a parent deleted here, through a key that cascades on delete.
struct ParentEfface {};

// Why a change cannot be applied yet ("arc_id : arc pas encore reçu").
struct RaisonAttente {
  std::string texte;
};

// A value no device of ours sends: the change is dropped ("manga_id : référence attendue").
struct ValeurRefusee {
  std::string texte;
};

using ValeursChangement = std::variant<ValeursLigne, ParentEfface, RaisonAttente, ValeurRefusee>;

// A reference that met its parent buried here: the parent's table and uuid.
struct ParentEnterre {
  std::string table;
  std::string uuid;
};

// What stands in for a received picture that cannot be kept: an empty drawing, which a new row
// takes so that it arrives with its children (the sending device keeps the picture and names it;
// a row already here keeps its own picture, reception.cpp).
inline constexpr std::string_view IMAGE_VIDE = SVG_VIDE;

// The change's columns that the local table has and that travel, converted: null → NULL, a
// boolean → 1/0, an integer within the signed 64-bit range → INTEGER, a larger unsigned one or
// any other number → REAL, a string → TEXT, an array → its compact JSON text, {"b64": …} → BLOB
// (an SVG picture written again by the cleaner), any other object → NULL. A reference column (a
// foreign key, or fait's source_id naming a synchronised table) takes only null or {"ref": uuid}:
// the parent's local rowid, NULL when the parent is buried (ParentEfface instead through a
// cascading key) or is no synchronised table, a RaisonAttente when the parent has no registration
// here yet; anything else there (a number would be taken for a local rowid) is a ValeurRefusee.
// A picture that cannot be kept (a "b64" that does not decode, an SVG the cleaner refuses) becomes
// IMAGE_VIDE, its column named in `images_vides` when given: one change never stops a receive.
// The buried parents met are named in `enterres`, when given.
Resultat<ValeursChangement> valeurs_de_changement(Connexion& c, const DescriptionTable& d,
                                                  const ColonnesChangement& colonnes,
                                                  std::vector<std::string>* images_vides = nullptr,
                                                  std::vector<ParentEnterre>* enterres = nullptr);

// valeurs_de_changement over such views, in the byte order of the column names. A picture's bytes
// that a view holds (`octets`) come back borrowed (BlobEmprunte): they must outlive the values.
Resultat<ValeursChangement> valeurs_de_vues(Connexion& c, const DescriptionTable& d,
                                            std::span<const ColonneVue> colonnes,
                                            std::vector<std::string>* images_vides = nullptr,
                                            std::vector<ParentEnterre>* enterres = nullptr);

// UPDATE of the row at `rowid` (the same rowid back, whatever was changed) or INSERT of a new one
// (its rowid back). The database's error comes back unchanged (Erreur::Base with SQLite's
// extended code), so that a constraint failure can be told from the others. `valeurs` is not
// empty. Texts and blobs go to SQLite without a copy of their own, and the statement lets go of
// them before this returns.
Resultat<std::int64_t> ecrire_ligne(Connexion& c, std::string_view table, std::optional<std::int64_t> rowid,
                                    const ValeursLigne& valeurs);

// The uuid is known here as deleted at that clock: no local row, efface 1, clean.
Resultat<void> enterrer_ligne(Connexion& c, std::string_view table, std::string_view uuid, std::string_view hlc);

// Binds one value at that position, its bytes without a copy: they must last until the statement
// runs and lets go of them.
void lier_valeur_sql(SQLite::Statement& st, int rang, const ValeurSql& v);

// True for SQLite's constraint failures (any kind).
bool echec_contrainte(const Erreur& e);

}  // namespace zarn::synchro
