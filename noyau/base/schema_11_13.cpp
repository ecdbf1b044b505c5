// Migrations 11 to 13: discussions, bible and full-text search; agent journal; sync tables.
#include "noyau/base/migrations_sql.hpp"

namespace zarn::schema {

// cherche's row id is 16 * source id + kind (1 idee ... 11 fait).
const char* const MIGRATION_11 = R"sql(
CREATE TABLE discussion (
  id INTEGER PRIMARY KEY,
  manga_id INTEGER NOT NULL REFERENCES manga(id) ON DELETE CASCADE,
  genre TEXT NOT NULL CHECK (genre IN ('aide', 'rebond', 'recap', 'trous', 'conseil', 'portrait', 'lien', 'bible')),
  ecran TEXT NOT NULL DEFAULT '',
  demande TEXT NOT NULL DEFAULT '',
  reponse TEXT NOT NULL CHECK (length(trim(reponse)) > 0),
  cree_le TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now'))
) STRICT;
CREATE INDEX discussion_par_manga ON discussion (manga_id, id);
CREATE TABLE fait (
  id INTEGER PRIMARY KEY,
  manga_id INTEGER NOT NULL REFERENCES manga(id) ON DELETE CASCADE,
  classe TEXT NOT NULL CHECK (classe IN ('personnages', 'monde', 'pouvoirs', 'chronologie', 'regles')),
  genre TEXT NOT NULL DEFAULT 'fait' CHECK (genre IN ('fait', 'contradiction')),
  texte TEXT NOT NULL CHECK (length(trim(texte)) > 0),
  origine TEXT NOT NULL CHECK (origine IN ('auteur', 'agent')),
  statut TEXT NOT NULL CHECK (statut IN ('propose', 'canon', 'ecarte')),
  valide_par_auteur INTEGER NOT NULL DEFAULT 0 CHECK (valide_par_auteur IN (0, 1)),
  source TEXT NOT NULL DEFAULT '',
  source_genre TEXT CHECK (source_genre IS NULL OR source_genre IN ('fiche', 'chapitre', 'arc', 'partie', 'idee')),
  source_id INTEGER,
  cree_le TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now')),
  CHECK (origine = 'auteur' OR statut IN ('propose', 'ecarte') OR valide_par_auteur = 1)
) STRICT;
CREATE INDEX fait_par_manga ON fait (manga_id, statut, classe);
CREATE VIRTUAL TABLE cherche USING fts5 (titre, texte, manga_id UNINDEXED, tokenize = 'unicode61 remove_diacritics 2');

CREATE TRIGGER cherche_idee_ajout AFTER INSERT ON idee WHEN new.statut NOT IN ('propose', 'ecarte') BEGIN
  INSERT INTO cherche (rowid, titre, texte, manga_id) VALUES (16 * new.id + 1, '', new.texte, new.manga_id);
END;
CREATE TRIGGER cherche_idee_change AFTER UPDATE OF texte, statut ON idee BEGIN
  DELETE FROM cherche WHERE rowid = 16 * old.id + 1;
  INSERT INTO cherche (rowid, titre, texte, manga_id)
    SELECT 16 * new.id + 1, '', new.texte, new.manga_id WHERE new.statut NOT IN ('propose', 'ecarte');
END;
CREATE TRIGGER cherche_idee_retire AFTER DELETE ON idee BEGIN
  DELETE FROM cherche WHERE rowid = 16 * old.id + 1;
END;

CREATE TRIGGER cherche_fiche_ajout AFTER INSERT ON fiche BEGIN
  INSERT INTO cherche (rowid, titre, texte, manga_id) VALUES (16 * new.id + 2, new.nom, '', new.manga_id);
END;
CREATE TRIGGER cherche_fiche_change AFTER UPDATE OF nom ON fiche BEGIN
  DELETE FROM cherche WHERE rowid = 16 * old.id + 2;
  INSERT INTO cherche (rowid, titre, texte, manga_id) VALUES (16 * new.id + 2, new.nom, '', new.manga_id);
END;
CREATE TRIGGER cherche_fiche_retire AFTER DELETE ON fiche BEGIN
  DELETE FROM cherche WHERE rowid = 16 * old.id + 2;
END;

CREATE TRIGGER cherche_lien_ajout AFTER INSERT ON relation BEGIN
  INSERT INTO cherche (rowid, titre, texte, manga_id)
    SELECT 16 * new.id + 3, d.nom || ' → ' || v.nom, new.nature || ' ' || new.detail, new.manga_id
      FROM fiche d, fiche v WHERE d.id = new.de AND v.id = new.vers;
END;
CREATE TRIGGER cherche_lien_change AFTER UPDATE OF nature, detail, de, vers ON relation BEGIN
  DELETE FROM cherche WHERE rowid = 16 * old.id + 3;
  INSERT INTO cherche (rowid, titre, texte, manga_id)
    SELECT 16 * new.id + 3, d.nom || ' → ' || v.nom, new.nature || ' ' || new.detail, new.manga_id
      FROM fiche d, fiche v WHERE d.id = new.de AND v.id = new.vers;
END;
CREATE TRIGGER cherche_lien_retire AFTER DELETE ON relation BEGIN
  DELETE FROM cherche WHERE rowid = 16 * old.id + 3;
END;

CREATE TRIGGER cherche_evolution_ajout AFTER INSERT ON relation_etat BEGIN
  INSERT INTO cherche (rowid, titre, texte, manga_id)
    SELECT 16 * new.id + 4, '', new.nature || ' ' || new.detail, r.manga_id FROM relation r WHERE r.id = new.relation_id;
END;
CREATE TRIGGER cherche_evolution_change AFTER UPDATE OF nature, detail ON relation_etat BEGIN
  DELETE FROM cherche WHERE rowid = 16 * old.id + 4;
  INSERT INTO cherche (rowid, titre, texte, manga_id)
    SELECT 16 * new.id + 4, '', new.nature || ' ' || new.detail, r.manga_id FROM relation r WHERE r.id = new.relation_id;
END;
CREATE TRIGGER cherche_evolution_retire AFTER DELETE ON relation_etat BEGIN
  DELETE FROM cherche WHERE rowid = 16 * old.id + 4;
END;

CREATE TRIGGER cherche_resume_ajout AFTER INSERT ON resume BEGIN
  INSERT INTO cherche (rowid, titre, texte, manga_id) VALUES (16 * new.id + 5, '', new.texte, new.manga_id);
END;
CREATE TRIGGER cherche_resume_change AFTER UPDATE OF texte ON resume BEGIN
  DELETE FROM cherche WHERE rowid = 16 * old.id + 5;
  INSERT INTO cherche (rowid, titre, texte, manga_id) VALUES (16 * new.id + 5, '', new.texte, new.manga_id);
END;
CREATE TRIGGER cherche_resume_retire AFTER DELETE ON resume BEGIN
  DELETE FROM cherche WHERE rowid = 16 * old.id + 5;
END;

CREATE TRIGGER cherche_repere_ajout AFTER INSERT ON epingle BEGIN
  INSERT INTO cherche (rowid, titre, texte, manga_id)
    SELECT 16 * new.id + 6, new.libelle, '', c.manga_id FROM carte c WHERE c.id = new.carte_id;
END;
CREATE TRIGGER cherche_repere_change AFTER UPDATE OF libelle ON epingle BEGIN
  DELETE FROM cherche WHERE rowid = 16 * old.id + 6;
  INSERT INTO cherche (rowid, titre, texte, manga_id)
    SELECT 16 * new.id + 6, new.libelle, '', c.manga_id FROM carte c WHERE c.id = new.carte_id;
END;
CREATE TRIGGER cherche_repere_retire AFTER DELETE ON epingle BEGIN
  DELETE FROM cherche WHERE rowid = 16 * old.id + 6;
END;

CREATE TRIGGER cherche_partie_ajout AFTER INSERT ON partie BEGIN
  INSERT INTO cherche (rowid, titre, texte, manga_id) VALUES (16 * new.id + 7, new.titre, new.resume, new.manga_id);
END;
CREATE TRIGGER cherche_partie_change AFTER UPDATE OF titre, resume ON partie BEGIN
  DELETE FROM cherche WHERE rowid = 16 * old.id + 7;
  INSERT INTO cherche (rowid, titre, texte, manga_id) VALUES (16 * new.id + 7, new.titre, new.resume, new.manga_id);
END;
CREATE TRIGGER cherche_partie_retire AFTER DELETE ON partie BEGIN
  DELETE FROM cherche WHERE rowid = 16 * old.id + 7;
END;

CREATE TRIGGER cherche_arc_ajout AFTER INSERT ON arc BEGIN
  INSERT INTO cherche (rowid, titre, texte, manga_id) VALUES (16 * new.id + 8, new.titre, new.resume, new.manga_id);
END;
CREATE TRIGGER cherche_arc_change AFTER UPDATE OF titre, resume ON arc BEGIN
  DELETE FROM cherche WHERE rowid = 16 * old.id + 8;
  INSERT INTO cherche (rowid, titre, texte, manga_id) VALUES (16 * new.id + 8, new.titre, new.resume, new.manga_id);
END;
CREATE TRIGGER cherche_arc_retire AFTER DELETE ON arc BEGIN
  DELETE FROM cherche WHERE rowid = 16 * old.id + 8;
END;

CREATE TRIGGER cherche_chapitre_ajout AFTER INSERT ON chapitre BEGIN
  INSERT INTO cherche (rowid, titre, texte, manga_id)
    SELECT 16 * new.id + 9, new.titre, new.resume, a.manga_id FROM arc a WHERE a.id = new.arc_id;
END;
CREATE TRIGGER cherche_chapitre_change AFTER UPDATE OF titre, resume, arc_id ON chapitre BEGIN
  DELETE FROM cherche WHERE rowid = 16 * old.id + 9;
  INSERT INTO cherche (rowid, titre, texte, manga_id)
    SELECT 16 * new.id + 9, new.titre, new.resume, a.manga_id FROM arc a WHERE a.id = new.arc_id;
END;
CREATE TRIGGER cherche_chapitre_retire AFTER DELETE ON chapitre BEGIN
  DELETE FROM cherche WHERE rowid = 16 * old.id + 9;
END;

CREATE TRIGGER cherche_discussion_ajout AFTER INSERT ON discussion BEGIN
  INSERT INTO cherche (rowid, titre, texte, manga_id)
    VALUES (16 * new.id + 10, new.ecran, new.demande || ' ' || new.reponse, new.manga_id);
END;
CREATE TRIGGER cherche_discussion_retire AFTER DELETE ON discussion BEGIN
  DELETE FROM cherche WHERE rowid = 16 * old.id + 10;
END;

CREATE TRIGGER cherche_fait_ajout AFTER INSERT ON fait WHEN new.statut = 'canon' BEGIN
  INSERT INTO cherche (rowid, titre, texte, manga_id) VALUES (16 * new.id + 11, new.source, new.texte, new.manga_id);
END;
CREATE TRIGGER cherche_fait_change AFTER UPDATE ON fait BEGIN
  DELETE FROM cherche WHERE rowid = 16 * old.id + 11;
  INSERT INTO cherche (rowid, titre, texte, manga_id)
    SELECT 16 * new.id + 11, new.source, new.texte, new.manga_id WHERE new.statut = 'canon';
END;
CREATE TRIGGER cherche_fait_retire AFTER DELETE ON fait BEGIN
  DELETE FROM cherche WHERE rowid = 16 * old.id + 11;
END;

INSERT INTO cherche (rowid, titre, texte, manga_id)
  SELECT 16 * id + 1, '', texte, manga_id FROM idee WHERE statut NOT IN ('propose', 'ecarte');
INSERT INTO cherche (rowid, titre, texte, manga_id) SELECT 16 * id + 2, nom, '', manga_id FROM fiche;
INSERT INTO cherche (rowid, titre, texte, manga_id)
  SELECT 16 * r.id + 3, d.nom || ' → ' || v.nom, r.nature || ' ' || r.detail, r.manga_id
    FROM relation r JOIN fiche d ON d.id = r.de JOIN fiche v ON v.id = r.vers;
INSERT INTO cherche (rowid, titre, texte, manga_id)
  SELECT 16 * e.id + 4, '', e.nature || ' ' || e.detail, r.manga_id FROM relation_etat e JOIN relation r ON r.id = e.relation_id;
INSERT INTO cherche (rowid, titre, texte, manga_id) SELECT 16 * id + 5, '', texte, manga_id FROM resume;
INSERT INTO cherche (rowid, titre, texte, manga_id)
  SELECT 16 * p.id + 6, p.libelle, '', c.manga_id FROM epingle p JOIN carte c ON c.id = p.carte_id;
INSERT INTO cherche (rowid, titre, texte, manga_id) SELECT 16 * id + 7, titre, resume, manga_id FROM partie;
INSERT INTO cherche (rowid, titre, texte, manga_id) SELECT 16 * id + 8, titre, resume, manga_id FROM arc;
INSERT INTO cherche (rowid, titre, texte, manga_id)
  SELECT 16 * c.id + 9, c.titre, c.resume, a.manga_id FROM chapitre c JOIN arc a ON a.id = c.arc_id;
)sql";

// Deleting a discussion keeps its agent_action rows with discussion_id NULL, while deleting an
// action takes its agent_annule rows along. One action may own several inverse rows; the index on
// (action_id, id) returns them by id, forwards or backwards, without a sort. etat is limited to
// the five listed words, but outil takes any text. agent_fil has one row per manga at most.
// Discussions already stored get an empty question, since a NOT NULL column needs a default to be
// added. The version 11 triggers copy ecran, demande and reponse into cherche, so they leave
// question out of the search.
const char* const MIGRATION_12 = R"sql(
CREATE TABLE agent_fil (
  manga_id INTEGER PRIMARY KEY REFERENCES manga(id) ON DELETE CASCADE,
  depuis INTEGER NOT NULL DEFAULT 0
) STRICT;
CREATE TABLE agent_action (
  id INTEGER PRIMARY KEY,
  manga_id INTEGER NOT NULL REFERENCES manga(id) ON DELETE CASCADE,
  discussion_id INTEGER REFERENCES discussion(id) ON DELETE SET NULL,
  rang INTEGER NOT NULL DEFAULT 0,
  outil TEXT NOT NULL,
  nom TEXT NOT NULL DEFAULT '',
  ou TEXT,
  note TEXT,
  lien TEXT,
  etat TEXT NOT NULL CHECK (etat IN ('fait', 'annule', 'refuse', 'propose', 'navigation')),
  cree_le TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now'))
) STRICT;
CREATE INDEX agent_action_par_discussion ON agent_action (discussion_id, rang);
CREATE TABLE agent_annule (
  id INTEGER PRIMARY KEY,
  action_id INTEGER NOT NULL REFERENCES agent_action(id) ON DELETE CASCADE,
  inverse TEXT NOT NULL
) STRICT;
CREATE INDEX agent_annule_par_action ON agent_annule (action_id, id);
ALTER TABLE discussion ADD COLUMN question TEXT NOT NULL DEFAULT '';
)sql";

// No foreign key ties these tables to the data, so deleting a manga does not cascade into them.
// Within a table_nom, a rowid_local belongs to one uuid, but many rows may have it NULL. sale
// defaults to 1, so a new row counts as changed, and the partial index holds just those rows. The
// index on (envoye, seq) gives unsent entries in seq order. synchro_attente holds one record per
// uuid. The 'appareil' value is 8 random bytes written as 16 lowercase hex digits, drawn when this
// migration runs. synchro_pause is held to a single row by CHECK (id = 1).
const char* const MIGRATION_13 = R"sql(
CREATE TABLE synchro_ligne (
  table_nom TEXT NOT NULL,
  uuid TEXT NOT NULL,
  rowid_local INTEGER,
  hlc TEXT,
  efface INTEGER NOT NULL DEFAULT 0 CHECK (efface IN (0, 1)),
  sale INTEGER NOT NULL DEFAULT 1 CHECK (sale IN (0, 1)),
  modifie_ms INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (table_nom, uuid)
) STRICT;
CREATE UNIQUE INDEX synchro_ligne_locale ON synchro_ligne (table_nom, rowid_local) WHERE rowid_local IS NOT NULL;
CREATE INDEX synchro_ligne_sale ON synchro_ligne (sale) WHERE sale = 1;
CREATE TABLE synchro_journal (
  seq INTEGER PRIMARY KEY,
  uuid TEXT NOT NULL,
  hlc TEXT NOT NULL,
  contenu TEXT NOT NULL CHECK (json_valid(contenu)),
  envoye INTEGER NOT NULL DEFAULT 0 CHECK (envoye IN (0, 1))
) STRICT;
CREATE INDEX synchro_journal_a_envoyer ON synchro_journal (envoye, seq);
CREATE TABLE synchro_attente (
  uuid TEXT PRIMARY KEY,
  hlc TEXT NOT NULL,
  contenu TEXT NOT NULL CHECK (json_valid(contenu)),
  raison TEXT NOT NULL DEFAULT ''
) STRICT;
CREATE TABLE synchro_etat (
  cle TEXT PRIMARY KEY,
  valeur TEXT NOT NULL
) STRICT;
CREATE TABLE synchro_pause (
  id INTEGER PRIMARY KEY CHECK (id = 1),
  actif INTEGER NOT NULL DEFAULT 0 CHECK (actif IN (0, 1))
) STRICT;
INSERT INTO synchro_etat (cle, valeur) VALUES ('appareil', lower(hex(randomblob(8))));
INSERT INTO synchro_pause (id, actif) VALUES (1, 0);
)sql";

}  // namespace zarn::schema
