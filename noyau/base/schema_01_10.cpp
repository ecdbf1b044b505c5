// Migrations 1 to 10: projects, ideas, sessions, sheets, links, skeleton, old maps.
#include "noyau/base/migrations_sql.hpp"

namespace zarn::schema {

// manga is the root: deleting one removes its ideas by cascade, which SQLite does only on
// connections with foreign keys enabled. The last CHECK on idee keeps the agent's ideas out of the
// author's material until approved: ('agent', 'canon', 0) is refused, ('agent', 'canon', 1) and
// ('auteur', 'canon', 0) pass. An agent's idea can be 'propose' or 'ecarte' without approval.
const char* const MIGRATION_01 = R"sql(
CREATE TABLE manga (
  id INTEGER PRIMARY KEY,
  titre TEXT NOT NULL CHECK (length(trim(titre)) > 0),
  cree_le TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now'))
) STRICT;
CREATE TABLE idee (
  id INTEGER PRIMARY KEY,
  manga_id INTEGER NOT NULL REFERENCES manga(id) ON DELETE CASCADE,
  texte TEXT NOT NULL,
  origine TEXT NOT NULL CHECK (origine IN ('auteur', 'agent')),
  statut TEXT NOT NULL CHECK (statut IN ('carnet', 'propose', 'brouillon', 'canon', 'reserve', 'ecarte')),
  valide_par_auteur INTEGER NOT NULL DEFAULT 0 CHECK (valide_par_auteur IN (0, 1)),
  cree_le TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now')),
  CHECK (origine = 'auteur' OR statut IN ('propose', 'ecarte') OR valide_par_auteur = 1)
) STRICT;
CREATE INDEX idee_par_manga ON idee (manga_id, statut);
)sql";

// The partial unique index allows one 'ouverte' session per manga and any number of 'fermee' ones,
// so the open session must be closed before another is inserted. jour is the local date while
// ouverte_le is UTC: at 00:30 in a zone two hours ahead, jour is already one day later than the
// date in ouverte_le. Deleting a session or a sheet only clears the idea's reference. Both added
// columns default to NULL, which SQLite demands of a REFERENCES column added while foreign keys
// are enabled.
const char* const MIGRATION_02 = R"sql(
CREATE TABLE seance (
  id INTEGER PRIMARY KEY,
  manga_id INTEGER NOT NULL REFERENCES manga(id) ON DELETE CASCADE,
  jour TEXT NOT NULL DEFAULT (date('now', 'localtime')),
  etat TEXT NOT NULL DEFAULT 'ouverte' CHECK (etat IN ('ouverte', 'fermee')),
  ouverte_le TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now')),
  fermee_le TEXT
) STRICT;
CREATE UNIQUE INDEX seance_en_cours ON seance (manga_id) WHERE etat = 'ouverte';
CREATE TABLE fiche (
  id INTEGER PRIMARY KEY,
  manga_id INTEGER NOT NULL REFERENCES manga(id) ON DELETE CASCADE,
  genre TEXT NOT NULL CHECK (genre IN ('personnage', 'univers')),
  nom TEXT NOT NULL CHECK (length(trim(nom)) > 0),
  statut TEXT NOT NULL DEFAULT 'brouillon' CHECK (statut IN ('brouillon', 'canon')),
  cree_le TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now'))
) STRICT;
CREATE INDEX fiche_par_manga ON fiche (manga_id, genre);
ALTER TABLE idee ADD COLUMN seance_id INTEGER REFERENCES seance(id) ON DELETE SET NULL;
ALTER TABLE idee ADD COLUMN fiche_id INTEGER REFERENCES fiche(id) ON DELETE SET NULL;
CREATE INDEX idee_par_seance ON idee (seance_id);
CREATE INDEX idee_par_fiche ON idee (fiche_id);
)sql";

// The UNIQUE pair lets one idea answer several steps, but each step once; the same idea_id and
// etape inserted again fails. etape must be one of the fifteen listed names. question is NULL or 0
// to 2, so 3 is refused.
const char* const MIGRATION_03 = R"sql(
CREATE TABLE histoire_reponse (
  id INTEGER PRIMARY KEY,
  manga_id INTEGER NOT NULL REFERENCES manga(id) ON DELETE CASCADE,
  idee_id INTEGER NOT NULL REFERENCES idee(id) ON DELETE CASCADE,
  etape TEXT NOT NULL CHECK (etape IN ('heros.faiblesse', 'heros.besoin', 'heros.desir',
    'autres.adversaire', 'autres.allie', 'autres.faux_allie', 'monde.regles', 'monde.pouvoirs',
    'monde.prix', 'histoire.plan', 'histoire.bataille', 'histoire.revelation', 'histoire.equilibre',
    'decoupage.arcs', 'decoupage.rythme')),
  question INTEGER CHECK (question IS NULL OR question BETWEEN 0 AND 2),
  cree_le TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now')),
  UNIQUE (idee_id, etape)
) STRICT;
CREATE INDEX histoire_reponse_par_manga ON histoire_reponse (manga_id, etape);
)sql";

// The image bytes are stored in the row itself, so a query that only lists maps should not select
// image. x and y take 0 to 1 with both ends included: 0.5 passes, a pixel position such as 250 is
// refused. Deleting a map deletes its pins, but deleting a sheet leaves the pin in place with
// fiche_id NULL and its libelle intact.
const char* const MIGRATION_04 = R"sql(
CREATE TABLE carte (
  id INTEGER PRIMARY KEY,
  manga_id INTEGER NOT NULL REFERENCES manga(id) ON DELETE CASCADE,
  nom TEXT NOT NULL CHECK (length(trim(nom)) > 0),
  genre_image TEXT NOT NULL CHECK (genre_image IN ('image/png', 'image/jpeg', 'image/webp')),
  image BLOB NOT NULL,
  cree_le TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now'))
) STRICT;
CREATE INDEX carte_par_manga ON carte (manga_id);
CREATE TABLE epingle (
  id INTEGER PRIMARY KEY,
  carte_id INTEGER NOT NULL REFERENCES carte(id) ON DELETE CASCADE,
  x REAL NOT NULL CHECK (x BETWEEN 0 AND 1),
  y REAL NOT NULL CHECK (y BETWEEN 0 AND 1),
  fiche_id INTEGER REFERENCES fiche(id) ON DELETE SET NULL,
  libelle TEXT NOT NULL DEFAULT '',
  cree_le TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now'))
) STRICT;
CREATE INDEX epingle_par_carte ON epingle (carte_id);
)sql";

// A link has a direction: A to B and B to A are two rows, and nothing stops several links between
// the same two sheets. A sheet cannot link to itself, and deleting the sheet at either end deletes
// the link. de and vers each have an index because that cascade searches both columns; without
// them each sheet deletion would scan the whole table.
const char* const MIGRATION_05 = R"sql(
CREATE TABLE relation (
  id INTEGER PRIMARY KEY,
  manga_id INTEGER NOT NULL REFERENCES manga(id) ON DELETE CASCADE,
  de INTEGER NOT NULL REFERENCES fiche(id) ON DELETE CASCADE,
  vers INTEGER NOT NULL REFERENCES fiche(id) ON DELETE CASCADE,
  nature TEXT NOT NULL CHECK (length(trim(nature)) > 0),
  detail TEXT NOT NULL DEFAULT '',
  cree_le TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now')),
  CHECK (de <> vers)
) STRICT;
CREATE INDEX relation_par_manga ON relation (manga_id);
CREATE INDEX relation_par_de ON relation (de);
CREATE INDEX relation_par_vers ON relation (vers);
)sql";

// rang is not unique, so two arcs or chapters may share a rank, for instance halfway through a
// reordering. A chapter has no manga_id and reaches its manga through its arc. relation_etat holds
// at most one state per link and chapter, so a second change in the same chapter must update the
// row. Links that already exist get ton 'neutre', as a NOT NULL column can only be added with a
// non-null default. Deleting the chapter in debut clears that column and keeps the link, whereas
// the states recorded at that chapter are deleted.
const char* const MIGRATION_06 = R"sql(
CREATE TABLE arc (
  id INTEGER PRIMARY KEY,
  manga_id INTEGER NOT NULL REFERENCES manga(id) ON DELETE CASCADE,
  rang INTEGER NOT NULL,
  titre TEXT NOT NULL CHECK (length(trim(titre)) > 0)
) STRICT;
CREATE INDEX arc_par_manga ON arc (manga_id, rang);
CREATE TABLE chapitre (
  id INTEGER PRIMARY KEY,
  arc_id INTEGER NOT NULL REFERENCES arc(id) ON DELETE CASCADE,
  rang INTEGER NOT NULL,
  titre TEXT NOT NULL CHECK (length(trim(titre)) > 0)
) STRICT;
CREATE INDEX chapitre_par_arc ON chapitre (arc_id, rang);
CREATE TABLE relation_etat (
  id INTEGER PRIMARY KEY,
  relation_id INTEGER NOT NULL REFERENCES relation(id) ON DELETE CASCADE,
  chapitre_id INTEGER NOT NULL REFERENCES chapitre(id) ON DELETE CASCADE,
  nature TEXT NOT NULL DEFAULT '',
  detail TEXT NOT NULL DEFAULT '',
  ton TEXT NOT NULL DEFAULT 'neutre' CHECK (ton IN ('allie', 'rival', 'amour', 'famille', 'mentor', 'neutre')),
  rompue INTEGER NOT NULL DEFAULT 0 CHECK (rompue IN (0, 1)),
  UNIQUE (relation_id, chapitre_id)
) STRICT;
CREATE INDEX relation_etat_par_chapitre ON relation_etat (chapitre_id);
ALTER TABLE relation ADD COLUMN ton TEXT NOT NULL DEFAULT 'neutre'
  CHECK (ton IN ('allie', 'rival', 'amour', 'famille', 'mentor', 'neutre'));
ALTER TABLE relation ADD COLUMN debut INTEGER REFERENCES chapitre(id) ON DELETE SET NULL;
)sql";

// The defaults also fill the rows already present: an old pin becomes 'interet', 'm', 'vive',
// 'banniere', and an old map gets a width of 1000 'km'. symbole and unite have no CHECK and take
// any text, unlike taille, couleur and etiquette. json_valid on points tests the syntax alone: an
// empty object passes, so code that reads a trace must still check the shape of what it gets.
const char* const MIGRATION_07 = R"sql(
ALTER TABLE epingle ADD COLUMN symbole TEXT NOT NULL DEFAULT 'interet';
ALTER TABLE epingle ADD COLUMN taille TEXT NOT NULL DEFAULT 'm' CHECK (taille IN ('s', 'm', 'l', 'xl'));
ALTER TABLE epingle ADD COLUMN couleur TEXT NOT NULL DEFAULT 'vive'
  CHECK (couleur IN ('vive', 'agent', 'alerte', 'encre', 'nuit'));
ALTER TABLE epingle ADD COLUMN etiquette TEXT NOT NULL DEFAULT 'banniere'
  CHECK (etiquette IN ('banniere', 'parchemin', 'simple', 'aucune'));
ALTER TABLE carte ADD COLUMN largeur REAL NOT NULL DEFAULT 1000 CHECK (largeur > 0);
ALTER TABLE carte ADD COLUMN unite TEXT NOT NULL DEFAULT 'km';
CREATE TABLE trace (
  id INTEGER PRIMARY KEY,
  carte_id INTEGER NOT NULL REFERENCES carte(id) ON DELETE CASCADE,
  genre TEXT NOT NULL CHECK (genre IN ('route', 'fleche', 'zone')),
  nom TEXT NOT NULL DEFAULT '',
  couleur TEXT NOT NULL DEFAULT 'vive' CHECK (couleur IN ('vive', 'agent', 'alerte', 'encre', 'nuit')),
  points TEXT NOT NULL CHECK (json_valid(points)),
  cree_le TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now'))
) STRICT;
CREATE INDEX trace_par_carte ON trace (carte_id);
)sql";

// manga_id is the primary key, so a manga has one profile at most and saving it again must update
// or replace the row. The other columns accept NULL, which allows a profile filled in part; a
// reader must also expect no row at all.
const char* const MIGRATION_08 = R"sql(
CREATE TABLE manga_profil (
  manga_id INTEGER PRIMARY KEY REFERENCES manga(id) ON DELETE CASCADE,
  genre TEXT,
  tons TEXT,
  monde TEXT,
  theme TEXT,
  heros TEXT
) STRICT;
)sql";

// epingle.fiche_id and relation.debut are set to NULL when their target is deleted, and the new
// indexes spare a full scan each time. The CHECK on resume wants exactly one target: sheet 5 with
// no arc gives 0 <> 1 and passes, while both set (0 <> 0) or both NULL (1 <> 1) fail. The two
// partial unique indexes then allow one summary per sheet and one per arc. An upsert relying on
// them must repeat their WHERE clause in its conflict target, or SQLite finds no matching index.
const char* const MIGRATION_09 = R"sql(
CREATE INDEX epingle_par_fiche ON epingle (fiche_id);
CREATE INDEX relation_par_debut ON relation (debut);
CREATE INDEX seance_par_manga ON seance (manga_id, etat, id);
CREATE INDEX idee_par_fiche_statut ON idee (fiche_id, statut, id);
CREATE INDEX idee_par_manga_statut_id ON idee (manga_id, statut, id);
CREATE TABLE resume (
  id INTEGER PRIMARY KEY,
  manga_id INTEGER NOT NULL REFERENCES manga(id) ON DELETE CASCADE,
  fiche_id INTEGER REFERENCES fiche(id) ON DELETE CASCADE,
  arc_id INTEGER REFERENCES arc(id) ON DELETE CASCADE,
  texte TEXT NOT NULL CHECK (length(trim(texte)) > 0),
  idees INTEGER NOT NULL DEFAULT 0,
  idee_max INTEGER NOT NULL DEFAULT 0,
  fait_le TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now')),
  CHECK ((fiche_id IS NULL) <> (arc_id IS NULL))
) STRICT;
CREATE UNIQUE INDEX resume_par_fiche ON resume (fiche_id) WHERE fiche_id IS NOT NULL;
CREATE UNIQUE INDEX resume_par_arc ON resume (arc_id) WHERE arc_id IS NOT NULL;
CREATE INDEX resume_par_manga ON resume (manga_id);
)sql";

// Each IS NOT NULL in idee_place counts 0 or 1, so a sum of 1 means exactly one of part, arc or
// chapter: an arc alone gives 0 + 1 + 0, an arc and its chapter give 2 and are refused. With
// idee_id as the key, an idea has one place at most, and moving it must clear the old column in
// the same UPDATE. Deleting a place removes this row, not the idea; deleting a part leaves its
// arcs with partie_id NULL. etoile keeps one chapter per manga and step, though one chapter may
// serve several steps.
const char* const MIGRATION_10 = R"sql(
CREATE TABLE partie (
  id INTEGER PRIMARY KEY,
  manga_id INTEGER NOT NULL REFERENCES manga(id) ON DELETE CASCADE,
  rang INTEGER NOT NULL,
  titre TEXT NOT NULL CHECK (length(trim(titre)) > 0),
  resume TEXT NOT NULL DEFAULT ''
) STRICT;
CREATE INDEX partie_par_manga ON partie (manga_id, rang);
ALTER TABLE arc ADD COLUMN partie_id INTEGER REFERENCES partie(id) ON DELETE SET NULL;
ALTER TABLE arc ADD COLUMN resume TEXT NOT NULL DEFAULT '';
CREATE INDEX arc_par_partie ON arc (partie_id, rang);
ALTER TABLE chapitre ADD COLUMN resume TEXT NOT NULL DEFAULT '';
ALTER TABLE chapitre ADD COLUMN marque TEXT CHECK (marque IS NULL OR marque IN ('fini', 'en_cours', 'a_venir'));
CREATE TABLE idee_place (
  idee_id INTEGER PRIMARY KEY REFERENCES idee(id) ON DELETE CASCADE,
  partie_id INTEGER REFERENCES partie(id) ON DELETE CASCADE,
  arc_id INTEGER REFERENCES arc(id) ON DELETE CASCADE,
  chapitre_id INTEGER REFERENCES chapitre(id) ON DELETE CASCADE,
  CHECK ((partie_id IS NOT NULL) + (arc_id IS NOT NULL) + (chapitre_id IS NOT NULL) = 1)
) STRICT;
CREATE INDEX idee_place_partie ON idee_place (partie_id) WHERE partie_id IS NOT NULL;
CREATE INDEX idee_place_arc ON idee_place (arc_id) WHERE arc_id IS NOT NULL;
CREATE INDEX idee_place_chapitre ON idee_place (chapitre_id) WHERE chapitre_id IS NOT NULL;
CREATE TABLE etoile (
  manga_id INTEGER NOT NULL REFERENCES manga(id) ON DELETE CASCADE,
  etape TEXT NOT NULL,
  chapitre_id INTEGER NOT NULL REFERENCES chapitre(id) ON DELETE CASCADE,
  PRIMARY KEY (manga_id, etape)
) STRICT;
CREATE INDEX etoile_par_chapitre ON etoile (chapitre_id);
CREATE TABLE curseur (
  manga_id INTEGER PRIMARY KEY REFERENCES manga(id) ON DELETE CASCADE,
  chapitre_id INTEGER NOT NULL REFERENCES chapitre(id) ON DELETE CASCADE
) STRICT;
)sql";

}  // namespace zarn::schema
