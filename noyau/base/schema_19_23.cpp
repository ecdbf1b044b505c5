// Migrations 19 to 23: campaign, scenes, workshop; the idea box and workshop settings merged.
#include "noyau/base/migrations_sql.hpp"

namespace zarn::schema {

// The composite keys give one answer per manga, mission and question, one state per mission and
// one word count per day. Migration 24 names the campagne_reponse key as its ON CONFLICT target,
// so changing the key breaks that upsert. Questions run from 0 to 9, so 10 is refused. A mission
// with no row is neither 'faite' nor 'passee'; no third state is stored. Deleting a chapter keeps
// its scenes with chapitre_id NULL. The index on rang is not unique, so two scenes may share a
// rank. A scene's word target may be 0, but the campaign goal starts at 1.
const char* const MIGRATION_19 = R"sql(
CREATE TABLE campagne_reponse (
  manga_id INTEGER NOT NULL REFERENCES manga(id) ON DELETE CASCADE,
  mission TEXT NOT NULL,
  question INTEGER NOT NULL CHECK (question BETWEEN 0 AND 9),
  texte TEXT NOT NULL,
  PRIMARY KEY (manga_id, mission, question)
) STRICT;
CREATE TABLE campagne_mission (
  manga_id INTEGER NOT NULL REFERENCES manga(id) ON DELETE CASCADE,
  mission TEXT NOT NULL,
  etat TEXT NOT NULL CHECK (etat IN ('faite', 'passee')),
  jour TEXT NOT NULL,
  PRIMARY KEY (manga_id, mission)
) STRICT;
CREATE TABLE scene (
  id INTEGER PRIMARY KEY,
  manga_id INTEGER NOT NULL REFERENCES manga(id) ON DELETE CASCADE,
  chapitre_id INTEGER REFERENCES chapitre(id) ON DELETE SET NULL,
  rang INTEGER NOT NULL,
  titre TEXT NOT NULL CHECK (length(trim(titre)) > 0),
  but TEXT NOT NULL DEFAULT '',
  conflit TEXT NOT NULL DEFAULT '',
  changement TEXT NOT NULL DEFAULT '',
  trame TEXT NOT NULL DEFAULT '',
  texte TEXT NOT NULL DEFAULT '',
  objectif_mots INTEGER NOT NULL DEFAULT 500 CHECK (objectif_mots BETWEEN 0 AND 100000)
) STRICT;
CREATE INDEX scene_par_manga ON scene (manga_id, rang);
CREATE TABLE ecriture_jour (
  manga_id INTEGER NOT NULL REFERENCES manga(id) ON DELETE CASCADE,
  jour TEXT NOT NULL,
  mots INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (manga_id, jour)
) STRICT;
CREATE TABLE campagne_reglage (
  manga_id INTEGER PRIMARY KEY REFERENCES manga(id) ON DELETE CASCADE,
  but_genre TEXT NOT NULL DEFAULT 'mots' CHECK (but_genre IN ('mots', 'missions')),
  but_valeur INTEGER NOT NULL DEFAULT 200 CHECK (but_valeur BETWEEN 1 AND 100000)
) STRICT;
)sql";

// The partial unique index allows one 'heros' per manga and leaves other roles free: if sheet 4 is
// the hero of manga 1, giving sheet 7 that role fails until sheet 4 gives it up, so clear the old
// role first. An index cannot reach into another table, so fiche_coeur keeps its own manga_id. In
// boite_idee, deleting a linked scene or sheet sets the link to NULL but leaves place as it was;
// migration 22 treats such an entry as unfiled. That migration drops boite_idee and migration 23
// drops atelier_reglage, once their rows are carried over. Existing scenes start with charge 0,
// inside -1 to 1.
const char* const MIGRATION_20 = R"sql(
CREATE TABLE atelier_reglage (
  manga_id INTEGER PRIMARY KEY REFERENCES manga(id) ON DELETE CASCADE,
  genre TEXT NOT NULL DEFAULT '',
  format TEXT NOT NULL DEFAULT 'manga' CHECK (format IN ('manga', 'roman', 'scenario'))
) STRICT;
CREATE TABLE atelier_reponse_genre (
  manga_id INTEGER NOT NULL REFERENCES manga(id) ON DELETE CASCADE,
  genre TEXT NOT NULL,
  question INTEGER NOT NULL CHECK (question BETWEEN 0 AND 9),
  texte TEXT NOT NULL,
  PRIMARY KEY (manga_id, genre, question)
) STRICT;
CREATE TABLE fiche_coeur (
  fiche_id INTEGER PRIMARY KEY REFERENCES fiche(id) ON DELETE CASCADE,
  manga_id INTEGER NOT NULL REFERENCES manga(id) ON DELETE CASCADE,
  role TEXT NOT NULL DEFAULT '',
  desir TEXT NOT NULL DEFAULT '',
  besoin_psy TEXT NOT NULL DEFAULT '',
  besoin_moral TEXT NOT NULL DEFAULT '',
  faiblesse TEXT NOT NULL DEFAULT '',
  blessure TEXT NOT NULL DEFAULT '',
  changement TEXT NOT NULL DEFAULT ''
) STRICT;
CREATE UNIQUE INDEX un_seul_heros ON fiche_coeur (manga_id) WHERE role = 'heros';
CREATE TABLE boite_idee (
  id INTEGER PRIMARY KEY,
  manga_id INTEGER NOT NULL REFERENCES manga(id) ON DELETE CASCADE,
  texte TEXT NOT NULL CHECK (length(trim(texte)) > 0),
  cree_le TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now')),
  place TEXT NOT NULL DEFAULT '' CHECK (place IN ('', 'etape', 'personnage', 'symbole', 'scene', 'monde')),
  etape TEXT NOT NULL DEFAULT '',
  fiche_id INTEGER REFERENCES fiche(id) ON DELETE SET NULL,
  scene_id INTEGER REFERENCES scene(id) ON DELETE SET NULL
) STRICT;
CREATE INDEX boite_par_manga ON boite_idee (manga_id, id);
ALTER TABLE scene ADD COLUMN charge INTEGER NOT NULL DEFAULT 0 CHECK (charge BETWEEN -1 AND 1);
)sql";

// The four new scene columns need their '' default because SQLite refuses to add a NOT NULL column
// without one. A place's lore_id may stay NULL, and migration 25 later fills it by matching names;
// deleting the lore sheet sets it back to NULL without losing the place. A symbol appears at most
// once in a given scene, and that row goes when either side is deleted, whereas a revelation or an
// exchange outlives its chapter or scene. Each character sheet has at most one voice. Ranks
// default to 0 and may repeat, so a stable listing needs a second sort key such as id.
const char* const MIGRATION_21 = R"sql(
ALTER TABLE scene ADD COLUMN parcours TEXT NOT NULL DEFAULT '';
ALTER TABLE scene ADD COLUMN opposant TEXT NOT NULL DEFAULT '';
ALTER TABLE scene ADD COLUMN plan TEXT NOT NULL DEFAULT '';
ALTER TABLE scene ADD COLUMN retournement TEXT NOT NULL DEFAULT '';
CREATE TABLE atelier_lieu (
  id INTEGER PRIMARY KEY,
  manga_id INTEGER NOT NULL REFERENCES manga(id) ON DELETE CASCADE,
  rang INTEGER NOT NULL DEFAULT 0,
  nom TEXT NOT NULL CHECK (length(trim(nom)) > 0),
  role TEXT NOT NULL DEFAULT '' CHECK (role IN ('', 'depart', 'faiblesse', 'liberte', 'arene', 'retour')),
  reflet TEXT NOT NULL DEFAULT '',
  changement TEXT NOT NULL DEFAULT '',
  lore_id INTEGER REFERENCES lore_fiche(id) ON DELETE SET NULL
) STRICT;
CREATE INDEX atelier_lieu_par_manga ON atelier_lieu (manga_id, rang);
CREATE TABLE atelier_symbole (
  id INTEGER PRIMARY KEY,
  manga_id INTEGER NOT NULL REFERENCES manga(id) ON DELETE CASCADE,
  rang INTEGER NOT NULL DEFAULT 0,
  nom TEXT NOT NULL CHECK (length(trim(nom)) > 0),
  debut TEXT NOT NULL DEFAULT '',
  fin TEXT NOT NULL DEFAULT ''
) STRICT;
CREATE INDEX atelier_symbole_par_manga ON atelier_symbole (manga_id, rang);
CREATE TABLE atelier_apparition (
  symbole_id INTEGER NOT NULL REFERENCES atelier_symbole(id) ON DELETE CASCADE,
  scene_id INTEGER NOT NULL REFERENCES scene(id) ON DELETE CASCADE,
  sens TEXT NOT NULL DEFAULT '',
  PRIMARY KEY (symbole_id, scene_id)
) STRICT;
CREATE TABLE atelier_revelation (
  id INTEGER PRIMARY KEY,
  manga_id INTEGER NOT NULL REFERENCES manga(id) ON DELETE CASCADE,
  rang INTEGER NOT NULL DEFAULT 0,
  texte TEXT NOT NULL CHECK (length(trim(texte)) > 0),
  genre TEXT NOT NULL DEFAULT 'revelation' CHECK (genre IN ('revelation', 'retournement')),
  chapitre_id INTEGER REFERENCES chapitre(id) ON DELETE SET NULL,
  force INTEGER NOT NULL DEFAULT 2 CHECK (force BETWEEN 1 AND 3)
) STRICT;
CREATE INDEX atelier_revelation_par_manga ON atelier_revelation (manga_id, rang);
CREATE TABLE atelier_voix (
  fiche_id INTEGER PRIMARY KEY REFERENCES fiche(id) ON DELETE CASCADE,
  manga_id INTEGER NOT NULL REFERENCES manga(id) ON DELETE CASCADE,
  maniere TEXT NOT NULL DEFAULT '',
  mots TEXT NOT NULL DEFAULT '',
  tics TEXT NOT NULL DEFAULT '',
  jamais TEXT NOT NULL DEFAULT ''
) STRICT;
CREATE TABLE atelier_echange (
  id INTEGER PRIMARY KEY,
  manga_id INTEGER NOT NULL REFERENCES manga(id) ON DELETE CASCADE,
  rang INTEGER NOT NULL DEFAULT 0,
  titre TEXT NOT NULL CHECK (length(trim(titre)) > 0),
  scene_id INTEGER REFERENCES scene(id) ON DELETE SET NULL,
  dit TEXT NOT NULL DEFAULT '',
  veut TEXT NOT NULL DEFAULT '',
  cache TEXT NOT NULL DEFAULT '',
  entend TEXT NOT NULL DEFAULT ''
) STRICT;
CREATE INDEX atelier_echange_par_manga ON atelier_echange (manga_id, rang);
)sql";

// The idea box becomes ordinary ideas, in box order; unfiled entries go back to the notebook.
const char* const MIGRATION_22 = R"sql(
ALTER TABLE idee ADD COLUMN place TEXT NOT NULL DEFAULT ''
  CHECK (place IN ('', 'etape', 'personnage', 'symbole', 'scene', 'monde', 'fiche'));
ALTER TABLE idee ADD COLUMN etape TEXT NOT NULL DEFAULT '';
ALTER TABLE idee ADD COLUMN scene_id INTEGER;
INSERT INTO idee (manga_id, texte, origine, statut, valide_par_auteur, cree_le, seance_id, fiche_id, place, etape, scene_id)
  SELECT b.manga_id, b.texte, 'auteur',
         CASE WHEN b.a_ranger THEN 'carnet' ELSE 'brouillon' END, 1, b.cree_le, NULL, b.fiche_id,
         CASE WHEN b.a_ranger THEN '' ELSE b.place END, b.etape, b.scene_id
    FROM (SELECT *, (place = '' OR (place = 'etape' AND etape = '') OR (place = 'personnage' AND fiche_id IS NULL)
                     OR (place = 'scene' AND scene_id IS NULL)) AS a_ranger
            FROM boite_idee) b
   ORDER BY b.id;
DROP TABLE boite_idee;
)sql";

// The workshop's genre and format join the profile; a workshop audience that differs from
// the one already chosen becomes the story genre.
const char* const MIGRATION_23 = R"sql(
ALTER TABLE manga_profil ADD COLUMN parcours_fait INTEGER NOT NULL DEFAULT 1 CHECK (parcours_fait IN (0, 1));
ALTER TABLE manga_profil ADD COLUMN genre_recit TEXT NOT NULL DEFAULT '';
ALTER TABLE manga_profil ADD COLUMN format TEXT NOT NULL DEFAULT 'manga' CHECK (format IN ('manga', 'roman', 'scenario'));
INSERT INTO manga_profil (manga_id, parcours_fait)
  SELECT r.manga_id, 0 FROM atelier_reglage r
   WHERE NOT EXISTS (SELECT 1 FROM manga_profil p WHERE p.manga_id = r.manga_id)
   ORDER BY r.manga_id;
UPDATE manga_profil
   SET format = r.format,
       genre_recit = CASE WHEN r.genre IN ('shonen', 'shojo', 'seinen')
                           AND (manga_profil.genre IS NULL OR manga_profil.genre = r.genre) THEN ''
                          ELSE r.genre END,
       genre = CASE WHEN manga_profil.genre IS NOT NULL THEN manga_profil.genre
                    WHEN r.genre IN ('shonen', 'shojo', 'seinen') THEN r.genre
                    ELSE NULL END
  FROM atelier_reglage r
 WHERE r.manga_id = manga_profil.manga_id;
DROP TABLE atelier_reglage;
)sql";

}  // namespace zarn::schema
