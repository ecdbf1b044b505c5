// Migrations 14 to 18: lore, power systems, agent memo, old-map takeover record.
#include "noyau/base/migrations_sql.hpp"

namespace zarn::schema {

// Deleting a manga empties these four tables when foreign keys are enforced on the connection:
// sheets, events and the map cascade directly, links go through their sheets. An event outlives
// the sheet it cites, with fiche_id set to NULL. Links are directed and unique per nature: 3 to 5
// 'ami' may stand beside 5 to 3 'ami' or 3 to 5 'rival', but a second 3 to 5 'ami' is refused, as
// is a link from a sheet to itself. UNIQUE on lore_carte.manga_id allows one map per manga. The
// trim checks refuse names made of spaces, and STRICT refuses values that do not fit the column
// type.
const char* const MIGRATION_14 = R"sql(
CREATE TABLE lore_fiche (
  id INTEGER PRIMARY KEY,
  manga_id INTEGER NOT NULL REFERENCES manga(id) ON DELETE CASCADE,
  genre TEXT NOT NULL,
  nom TEXT NOT NULL CHECK (length(trim(nom)) > 0),
  resume TEXT NOT NULL DEFAULT '',
  reponses TEXT NOT NULL DEFAULT '[]',
  secret TEXT NOT NULL DEFAULT '',
  couleur INTEGER NOT NULL DEFAULT 0
) STRICT;
CREATE INDEX lore_fiche_par_manga ON lore_fiche (manga_id, genre);
CREATE TABLE lore_lien (
  id INTEGER PRIMARY KEY,
  de INTEGER NOT NULL REFERENCES lore_fiche(id) ON DELETE CASCADE,
  vers INTEGER NOT NULL REFERENCES lore_fiche(id) ON DELETE CASCADE,
  nature TEXT NOT NULL,
  CHECK (de <> vers),
  UNIQUE (de, vers, nature)
) STRICT;
CREATE TABLE lore_evenement (
  id INTEGER PRIMARY KEY,
  manga_id INTEGER NOT NULL REFERENCES manga(id) ON DELETE CASCADE,
  annee INTEGER NOT NULL,
  titre TEXT NOT NULL CHECK (length(trim(titre)) > 0),
  fiche_id INTEGER REFERENCES lore_fiche(id) ON DELETE SET NULL
) STRICT;
CREATE INDEX lore_evenement_par_manga ON lore_evenement (manga_id, annee);
CREATE TABLE lore_carte (
  id INTEGER PRIMARY KEY,
  manga_id INTEGER NOT NULL UNIQUE REFERENCES manga(id) ON DELETE CASCADE,
  donnees TEXT NOT NULL DEFAULT '{}'
) STRICT;
)sql";

// SQLite adds a NOT NULL column only with a non-null default, hence DEFAULT '' on recit and
// verite; debut and fin stay nullable, so rows already stored get NULL bounds. An era may be
// open-ended or last a single year: debut 100 accepts fin NULL or 100 but refuses 99. lore_monde
// holds at most one row per manga, and its text must parse as JSON. Deleting a lore_image also
// deletes the images that name it as parent_id, down the whole chain. The cree_le default is an
// expression evaluated at each insert, giving UTC text that sorts in time order.
const char* const MIGRATION_15 = R"sql(
ALTER TABLE lore_lien ADD COLUMN debut INTEGER;
ALTER TABLE lore_lien ADD COLUMN fin INTEGER;
ALTER TABLE lore_evenement ADD COLUMN fin INTEGER;
ALTER TABLE lore_evenement ADD COLUMN recit TEXT NOT NULL DEFAULT '';
ALTER TABLE lore_evenement ADD COLUMN verite TEXT NOT NULL DEFAULT '';
CREATE TABLE lore_ere (
  id INTEGER PRIMARY KEY,
  manga_id INTEGER NOT NULL REFERENCES manga(id) ON DELETE CASCADE,
  nom TEXT NOT NULL CHECK (length(trim(nom)) > 0),
  debut INTEGER NOT NULL,
  fin INTEGER CHECK (fin IS NULL OR fin >= debut),
  couleur INTEGER NOT NULL DEFAULT 0,
  resume TEXT NOT NULL DEFAULT ''
) STRICT;
CREATE INDEX lore_ere_par_manga ON lore_ere (manga_id, debut);
CREATE TABLE lore_monde (
  manga_id INTEGER PRIMARY KEY REFERENCES manga(id) ON DELETE CASCADE,
  reponses TEXT NOT NULL DEFAULT '{}' CHECK (json_valid(reponses))
) STRICT;
CREATE TABLE lore_image (
  id INTEGER PRIMARY KEY,
  manga_id INTEGER NOT NULL REFERENCES manga(id) ON DELETE CASCADE,
  nom TEXT NOT NULL DEFAULT '',
  genre_image TEXT NOT NULL CHECK (genre_image IN ('image/png', 'image/jpeg', 'image/webp', 'image/svg+xml')),
  largeur REAL NOT NULL CHECK (largeur > 0),
  hauteur REAL NOT NULL CHECK (hauteur > 0),
  origine TEXT NOT NULL CHECK (origine IN ('import', 'style', 'ia')),
  style TEXT NOT NULL DEFAULT '',
  parent_id INTEGER REFERENCES lore_image(id) ON DELETE CASCADE,
  image BLOB NOT NULL,
  cree_le TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now'))
) STRICT;
CREATE INDEX lore_image_par_manga ON lore_image (manga_id, parent_id);
)sql";

// Branches, techniques, users and rules hang from pouvoir_systeme and disappear with it. Branch
// and technique fields live inside donnees, so the keys are a contract with later migrations: 17
// and 26 read nom and description from branches, and 26 also reads branche_id, effet, cout and
// limite from techniques, passing over rows whose JSON does not parse. A sheet can be a user of
// one system once. Interactions are unique per ordered pair whatever their nature, unlike
// lore_lien: 1 to 2 exists once, while 2 to 1 is a separate row. A proposal may have no system,
// which is why it carries its own manga_id.
const char* const MIGRATION_16 = R"sql(
CREATE TABLE pouvoir_vision (
  manga_id INTEGER PRIMARY KEY REFERENCES manga(id) ON DELETE CASCADE,
  donnees TEXT NOT NULL DEFAULT '{}'
) STRICT;
CREATE TABLE pouvoir_systeme (
  id INTEGER PRIMARY KEY,
  manga_id INTEGER NOT NULL REFERENCES manga(id) ON DELETE CASCADE,
  nom TEXT NOT NULL CHECK (length(trim(nom)) > 0),
  donnees TEXT NOT NULL DEFAULT '{}'
) STRICT;
CREATE INDEX pouvoir_systeme_par_manga ON pouvoir_systeme (manga_id);
CREATE TABLE pouvoir_branche (
  id INTEGER PRIMARY KEY,
  systeme_id INTEGER NOT NULL REFERENCES pouvoir_systeme(id) ON DELETE CASCADE,
  donnees TEXT NOT NULL DEFAULT '{}'
) STRICT;
CREATE INDEX pouvoir_branche_par_systeme ON pouvoir_branche (systeme_id);
CREATE TABLE pouvoir_technique (
  id INTEGER PRIMARY KEY,
  systeme_id INTEGER NOT NULL REFERENCES pouvoir_systeme(id) ON DELETE CASCADE,
  donnees TEXT NOT NULL DEFAULT '{}'
) STRICT;
CREATE INDEX pouvoir_technique_par_systeme ON pouvoir_technique (systeme_id);
CREATE TABLE pouvoir_utilisateur (
  id INTEGER PRIMARY KEY,
  systeme_id INTEGER NOT NULL REFERENCES pouvoir_systeme(id) ON DELETE CASCADE,
  fiche_id INTEGER NOT NULL REFERENCES fiche(id) ON DELETE CASCADE,
  donnees TEXT NOT NULL DEFAULT '{}',
  UNIQUE (systeme_id, fiche_id)
) STRICT;
CREATE INDEX pouvoir_utilisateur_par_systeme ON pouvoir_utilisateur (systeme_id);
CREATE TABLE pouvoir_regle (
  id INTEGER PRIMARY KEY,
  systeme_id INTEGER NOT NULL REFERENCES pouvoir_systeme(id) ON DELETE CASCADE,
  donnees TEXT NOT NULL DEFAULT '{}'
) STRICT;
CREATE INDEX pouvoir_regle_par_systeme ON pouvoir_regle (systeme_id);
CREATE TABLE pouvoir_interaction (
  id INTEGER PRIMARY KEY,
  de INTEGER NOT NULL REFERENCES pouvoir_systeme(id) ON DELETE CASCADE,
  vers INTEGER NOT NULL REFERENCES pouvoir_systeme(id) ON DELETE CASCADE,
  nature TEXT NOT NULL,
  note TEXT NOT NULL DEFAULT '',
  CHECK (de <> vers),
  UNIQUE (de, vers)
) STRICT;
CREATE TABLE pouvoir_proposition (
  id INTEGER PRIMARY KEY,
  manga_id INTEGER NOT NULL REFERENCES manga(id) ON DELETE CASCADE,
  systeme_id INTEGER REFERENCES pouvoir_systeme(id) ON DELETE CASCADE,
  sorte TEXT NOT NULL,
  nom TEXT NOT NULL DEFAULT '',
  texte TEXT NOT NULL CHECK (length(trim(texte)) > 0),
  etat TEXT NOT NULL DEFAULT 'attente' CHECK (etat IN ('attente', 'acceptee', 'refusee'))
) STRICT;
CREATE INDEX pouvoir_proposition_par_manga ON pouvoir_proposition (manga_id, etat);
)sql";

// A branch's name: its trimmed JSON "nom" when not empty, else "Branche <id>".
const char* const MIGRATION_17 = R"sql(
CREATE TABLE pouvoir_niveau (
  id INTEGER PRIMARY KEY,
  systeme_id INTEGER NOT NULL REFERENCES pouvoir_systeme(id) ON DELETE CASCADE,
  rang INTEGER NOT NULL CHECK (rang >= 0),
  nom TEXT NOT NULL CHECK (length(trim(nom)) > 0),
  UNIQUE (systeme_id, rang)
) STRICT;
CREATE TABLE pouvoir_rubrique (
  id INTEGER PRIMARY KEY,
  systeme_id INTEGER NOT NULL REFERENCES pouvoir_systeme(id) ON DELETE CASCADE,
  parent_id INTEGER REFERENCES pouvoir_rubrique(id) ON DELETE CASCADE,
  nom TEXT NOT NULL CHECK (length(trim(nom)) > 0),
  regle TEXT NOT NULL DEFAULT '',
  rang INTEGER NOT NULL DEFAULT 0,
  CHECK (parent_id IS NULL OR parent_id <> id)
) STRICT;
CREATE INDEX pouvoir_rubrique_par_systeme ON pouvoir_rubrique (systeme_id, parent_id, rang);
CREATE TABLE pouvoir_champ (
  id INTEGER PRIMARY KEY,
  systeme_id INTEGER NOT NULL REFERENCES pouvoir_systeme(id) ON DELETE CASCADE,
  cle TEXT NOT NULL CHECK (length(trim(cle)) > 0),
  nom TEXT NOT NULL CHECK (length(trim(nom)) > 0),
  sorte TEXT NOT NULL DEFAULT 'texte' CHECK (sorte IN ('texte', 'liste', 'jauge', 'image', 'stades')),
  rang INTEGER NOT NULL DEFAULT 0,
  UNIQUE (systeme_id, cle)
) STRICT;
CREATE INDEX pouvoir_champ_par_systeme ON pouvoir_champ (systeme_id, rang);
CREATE TABLE pouvoir_fiche (
  id INTEGER PRIMARY KEY,
  systeme_id INTEGER NOT NULL REFERENCES pouvoir_systeme(id) ON DELETE CASCADE,
  rubrique_id INTEGER REFERENCES pouvoir_rubrique(id) ON DELETE SET NULL,
  nom TEXT NOT NULL CHECK (length(trim(nom)) > 0),
  fiche_id INTEGER REFERENCES fiche(id) ON DELETE SET NULL,
  valeurs TEXT NOT NULL DEFAULT '{}',
  image BLOB,
  image_type TEXT NOT NULL DEFAULT '',
  rang INTEGER NOT NULL DEFAULT 0
) STRICT;
CREATE INDEX pouvoir_fiche_par_systeme ON pouvoir_fiche (systeme_id, rubrique_id, rang);
CREATE TABLE agent_memo (
  id INTEGER PRIMARY KEY,
  manga_id INTEGER NOT NULL REFERENCES manga(id) ON DELETE CASCADE,
  texte TEXT NOT NULL CHECK (length(trim(texte)) > 0),
  cree_le TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now'))
) STRICT;
CREATE INDEX agent_memo_par_manga ON agent_memo (manga_id, id);

INSERT INTO pouvoir_niveau (systeme_id, rang, nom)
  SELECT s.id, 0, 'Branche' FROM pouvoir_systeme s
   WHERE EXISTS (SELECT 1 FROM pouvoir_branche b WHERE b.systeme_id = s.id)
   ORDER BY s.id;
INSERT INTO pouvoir_rubrique (systeme_id, parent_id, nom, regle, rang)
  SELECT b.systeme_id, NULL,
         CASE WHEN trim(json_extract(b.donnees, '$.nom')) <> '' THEN trim(json_extract(b.donnees, '$.nom'))
              ELSE 'Branche ' || b.id END,
         coalesce(json_extract(b.donnees, '$.description'), ''),
         b.id
    FROM pouvoir_branche b WHERE json_valid(b.donnees) ORDER BY b.id;
WITH depart (cle, nom, sorte, rang) AS (VALUES
  ('apparence', 'Apparence', 'texte', 0),
  ('image', 'Image', 'image', 1),
  ('capacites', 'Capacités', 'liste', 2),
  ('limites', 'Limites', 'liste', 3),
  ('stades', 'Stades d''évolution', 'stades', 4),
  ('puissance', 'Puissance', 'jauge', 5))
INSERT INTO pouvoir_champ (systeme_id, cle, nom, sorte, rang)
  SELECT s.id, d.cle, d.nom, d.sorte, d.rang FROM pouvoir_systeme s, depart d ORDER BY s.id, d.rang;
)sql";

// The primary key is the map's own id, so a map has at most one takeover row and a second insert
// for it is refused. The two references behave differently: deleting the carte removes the row,
// while deleting the lore_image merely sets image_id to NULL. A row without an image is therefore
// a normal state, and readers must tell it apart from having no row at all. STRICT with the 0 or 1
// check makes dans_l_atlas a plain flag, 0 unless the insert says otherwise. The lore_image table
// comes from migration 15, so that one has to run first.
const char* const MIGRATION_18 = R"sql(
CREATE TABLE carte_reprise (
  carte_id INTEGER PRIMARY KEY REFERENCES carte(id) ON DELETE CASCADE,
  image_id INTEGER REFERENCES lore_image(id) ON DELETE SET NULL,
  dans_l_atlas INTEGER NOT NULL DEFAULT 0 CHECK (dans_l_atlas IN (0, 1))
) STRICT;
)sql";

}  // namespace zarn::schema
