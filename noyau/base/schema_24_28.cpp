// Migrations 24 to 28: campaign answers and stars carried over, places as lore sheets, the
// power-system tree widened, agent extras, and the sync triggers of the later tables.
#include "noyau/base/migrations_sql.hpp"

namespace zarn::schema {

// Old guided-path answers become campaign answers (joined in question then answer order);
// old stars are re-posted under the campaign keys, the first one stored winning.
const char* const MIGRATION_24 = R"sql(
WITH correspondance (ancienne, mission, question) AS (VALUES
  ('heros.faiblesse', 'etapes.faiblesse', 0),
  ('heros.besoin', 'etapes.faiblesse', 1),
  ('heros.desir', 'etapes.desir', 0),
  ('autres.adversaire', 'etapes.adversaire', 0),
  ('autres.allie', 'reseau.roles', 0),
  ('autres.faux_allie', 'reseau.roles', 1),
  ('monde.regles', 'moral.monde', 0),
  ('histoire.plan', 'etapes.plan', 0),
  ('histoire.bataille', 'etapes.combat', 0),
  ('histoire.revelation', 'etapes.revelation', 0),
  ('histoire.equilibre', 'etapes.equilibre', 0)),
reponses AS (
  SELECT h.manga_id, c.mission, c.question,
         group_concat(trim(i.texte), char(10)) OVER (
           PARTITION BY h.manga_id, c.mission, c.question
           ORDER BY h.question NULLS FIRST, h.id
           ROWS BETWEEN UNBOUNDED PRECEDING AND UNBOUNDED FOLLOWING) AS texte,
         row_number() OVER (PARTITION BY h.manga_id, c.mission, c.question ORDER BY h.id) AS n
    FROM histoire_reponse h
    JOIN correspondance c ON c.ancienne = h.etape
    JOIN idee i ON i.id = h.idee_id
   WHERE i.statut IN ('carnet', 'brouillon', 'canon', 'reserve') AND trim(i.texte) <> '')
INSERT INTO campagne_reponse (manga_id, mission, question, texte)
  SELECT manga_id, mission, question, texte FROM reponses WHERE n = 1 ORDER BY manga_id, mission, question
  ON CONFLICT (manga_id, mission, question) DO UPDATE
    SET texte = CASE WHEN instr(campagne_reponse.texte, excluded.texte) > 0 THEN campagne_reponse.texte
                     ELSE campagne_reponse.texte || char(10) || excluded.texte END;
WITH correspondance (ancienne, mission) AS (VALUES
  ('heros.faiblesse', 'etapes.faiblesse'),
  ('heros.besoin', 'etapes.faiblesse'),
  ('heros.desir', 'etapes.desir'),
  ('autres.adversaire', 'etapes.adversaire'),
  ('histoire.plan', 'etapes.plan'),
  ('histoire.bataille', 'etapes.combat'),
  ('histoire.revelation', 'etapes.revelation'),
  ('histoire.equilibre', 'etapes.equilibre'))
INSERT INTO etoile (manga_id, etape, chapitre_id)
  SELECT e.manga_id, c.mission, e.chapitre_id FROM etoile e JOIN correspondance c ON c.ancienne = e.etape
   ORDER BY e.rowid
  ON CONFLICT (manga_id, etape) DO NOTHING;
)sql";

// Every dramatic place gets the lieu sheet of the same name, created when missing.
const char* const MIGRATION_25 = R"sql(
UPDATE atelier_lieu
   SET lore_id = (SELECT min(f.id) FROM lore_fiche f
                   WHERE f.manga_id = atelier_lieu.manga_id AND f.genre = 'lieu'
                     AND lower(trim(f.nom)) = lower(trim(atelier_lieu.nom)))
 WHERE lore_id IS NULL;
INSERT INTO lore_fiche (manga_id, genre, nom, resume)
  SELECT manga_id, 'lieu', min(trim(nom)), min(reflet) FROM atelier_lieu
   WHERE lore_id IS NULL
   GROUP BY manga_id, lower(trim(nom))
   ORDER BY manga_id, lower(trim(nom));
UPDATE atelier_lieu
   SET lore_id = (SELECT min(f.id) FROM lore_fiche f
                   WHERE f.manga_id = atelier_lieu.manga_id AND f.genre = 'lieu'
                     AND lower(trim(f.nom)) = lower(trim(atelier_lieu.nom)))
 WHERE lore_id IS NULL;
)sql";

// Bearers, wider field kinds, and the old branches and techniques brought into the tree.
const char* const MIGRATION_26 = R"sql(
ALTER TABLE pouvoir_rubrique ADD COLUMN valeurs TEXT NOT NULL DEFAULT '{}';
ALTER TABLE pouvoir_rubrique ADD COLUMN embleme TEXT NOT NULL DEFAULT '';
ALTER TABLE pouvoir_rubrique ADD COLUMN image BLOB;
ALTER TABLE pouvoir_rubrique ADD COLUMN image_type TEXT NOT NULL DEFAULT '';
ALTER TABLE pouvoir_fiche ADD COLUMN embleme TEXT NOT NULL DEFAULT '';

CREATE TABLE pouvoir_porteur (
  pouvoir_id INTEGER NOT NULL REFERENCES pouvoir_fiche(id) ON DELETE CASCADE,
  fiche_id INTEGER NOT NULL REFERENCES fiche(id) ON DELETE CASCADE,
  rang INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (pouvoir_id, fiche_id)
) STRICT;
CREATE INDEX pouvoir_porteur_par_fiche ON pouvoir_porteur (fiche_id);
INSERT INTO pouvoir_porteur (pouvoir_id, fiche_id, rang)
  SELECT id, fiche_id, 0 FROM pouvoir_fiche WHERE fiche_id IS NOT NULL ORDER BY id;

CREATE TABLE pouvoir_champ_026 (
  id INTEGER PRIMARY KEY,
  systeme_id INTEGER NOT NULL REFERENCES pouvoir_systeme(id) ON DELETE CASCADE,
  cle TEXT NOT NULL CHECK (length(trim(cle)) > 0),
  nom TEXT NOT NULL CHECK (length(trim(nom)) > 0),
  sorte TEXT NOT NULL DEFAULT 'texte'
    CHECK (sorte IN ('texte', 'liste', 'jauge', 'image', 'stades', 'nombre', 'choix')),
  rang INTEGER NOT NULL DEFAULT 0,
  options TEXT NOT NULL DEFAULT '',
  UNIQUE (systeme_id, cle)
) STRICT;
INSERT INTO pouvoir_champ_026 (id, systeme_id, cle, nom, sorte, rang)
  SELECT id, systeme_id, cle, nom, sorte, rang FROM pouvoir_champ ORDER BY id;
DROP TABLE pouvoir_champ;
ALTER TABLE pouvoir_champ_026 RENAME TO pouvoir_champ;
CREATE INDEX pouvoir_champ_par_systeme ON pouvoir_champ (systeme_id, rang);

INSERT INTO pouvoir_niveau (systeme_id, rang, nom)
  SELECT s.id, 0, 'Branche' FROM pouvoir_systeme s
   WHERE EXISTS (SELECT 1 FROM pouvoir_branche b WHERE b.systeme_id = s.id)
     AND NOT EXISTS (SELECT 1 FROM pouvoir_niveau n WHERE n.systeme_id = s.id)
   ORDER BY s.id;

CREATE TEMP TABLE branche_nom_026 AS
  SELECT b.id, b.systeme_id,
         CASE WHEN trim(json_extract(b.donnees, '$.nom')) <> '' THEN trim(json_extract(b.donnees, '$.nom'))
              ELSE 'Branche ' || b.id END AS nom,
         coalesce(json_extract(b.donnees, '$.description'), '') AS regle
    FROM pouvoir_branche b WHERE json_valid(b.donnees);
INSERT INTO pouvoir_rubrique (systeme_id, parent_id, nom, regle, rang)
  SELECT b.systeme_id, NULL, b.nom, b.regle, 1000 + b.id FROM branche_nom_026 b
   WHERE NOT EXISTS (SELECT 1 FROM pouvoir_rubrique r
                      WHERE r.systeme_id = b.systeme_id AND r.parent_id IS NULL
                        AND lower(trim(r.nom)) = lower(trim(b.nom)))
   ORDER BY b.id;
INSERT INTO pouvoir_rubrique (systeme_id, parent_id, nom, regle, rang, valeurs)
  SELECT t.systeme_id,
         (SELECT r.id FROM branche_nom_026 b JOIN pouvoir_rubrique r
                   ON r.systeme_id = t.systeme_id AND r.parent_id IS NULL AND lower(trim(r.nom)) = lower(trim(b.nom))
           WHERE b.id = json_extract(t.donnees, '$.branche_id')
           ORDER BY r.id LIMIT 1),
         CASE WHEN trim(json_extract(t.donnees, '$.nom')) <> '' THEN trim(json_extract(t.donnees, '$.nom'))
              ELSE 'Technique ' || t.id END,
         '', 2000 + t.id,
         json_object('_origine', 'technique',
                     'effet', coalesce(json_extract(t.donnees, '$.effet'), ''),
                     'cout', coalesce(json_extract(t.donnees, '$.cout'), ''),
                     'limites', coalesce(json_extract(t.donnees, '$.limite'), ''),
                     '_porteurs', coalesce((
                       SELECT group_concat(fiche_id, ',') FROM (
                         SELECT u.fiche_id FROM pouvoir_utilisateur u JOIN fiche f ON f.id = u.fiche_id
                          WHERE u.systeme_id = t.systeme_id AND json_valid(u.donnees)
                            AND json_extract(t.donnees, '$.branche_id') IS NOT NULL
                            AND json_extract(u.donnees, '$.branche_id') = json_extract(t.donnees, '$.branche_id')
                          ORDER BY u.id)), ''))
    FROM pouvoir_technique t WHERE json_valid(t.donnees) ORDER BY t.id;
DROP TABLE branche_nom_026;

UPDATE pouvoir_rubrique
   SET valeurs = (SELECT json_group_object(key, value) FROM json_each(pouvoir_rubrique.valeurs)
                   WHERE trim(CAST(value AS TEXT)) <> '')
 WHERE valeurs <> '{}' AND json_valid(valeurs);
)sql";

// Both tables extend an existing row one to one by using the parent's id as primary key, so a
// second insert for the same action or discussion is refused and a new value has to update or
// replace the old one. Deleting the parent removes the extension. genre has no default, so an
// insert must name 'a_confirmer' or 'info'. In agent_choix a row created with the discussion id
// alone holds an empty JSON array and pris at -1, not NULL, so a test for NULL never matches
// there.
const char* const MIGRATION_27 = R"sql(
CREATE TABLE agent_action_plus (
  action_id INTEGER PRIMARY KEY REFERENCES agent_action(id) ON DELETE CASCADE,
  genre TEXT NOT NULL CHECK (genre IN ('a_confirmer', 'info')),
  donnees TEXT NOT NULL DEFAULT ''
) STRICT;
CREATE TABLE agent_choix (
  discussion_id INTEGER PRIMARY KEY REFERENCES discussion(id) ON DELETE CASCADE,
  choix TEXT NOT NULL DEFAULT '[]',
  pris INTEGER NOT NULL DEFAULT -1
) STRICT;
)sql";

// Runs successfully while leaving schema and data as they were, so the number 28 has a valid
// statement behind it. Trigger SQL depends on table names and is built at run time by
// installer_declencheurs, so it cannot sit in a fixed constant like the ones above.
const char* const MIGRATION_28 = "SELECT 1;";

}  // namespace zarn::schema
