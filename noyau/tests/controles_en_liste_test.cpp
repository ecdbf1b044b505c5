// CHECK constraints written as comparisons instead of lists: the same values accepted and refused,
// existing databases rewritten in place, project files still read both ways.
#include <map>
#include <regex>
#include <set>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "noyau/base/controles_en_liste.hpp"
#include "noyau/fichier_zarn/export.hpp"
#include "noyau/fichier_zarn/import.hpp"
#include "noyau/fichier_zarn/lecture.hpp"
#include "noyau/journal.hpp"
#include "noyau/tests/base_outils.hpp"

namespace zarn {
namespace {

using test::colonne;
using test::entier;
using test::RepertoireTemporaire;

TEST(ControlesEnListe, FormesReecritesEtLaissees) {
  struct Cas {
    const char* sql;
    const char* attendu;  // nullptr: left as it is
  };
  const Cas cas[] = {
      {"CREATE TABLE t (s TEXT NOT NULL CHECK (s IN ('a', 'b', 'c')))",
       "CREATE TABLE t (s TEXT NOT NULL CHECK ((s = 'a' OR s = 'b' OR s = 'c')))"},
      {"CREATE TABLE t (n INTEGER CHECK (n IN (0, 1, -2)))",
       "CREATE TABLE t (n INTEGER CHECK ((n = 0 OR n = 1 OR n = -2)))"},
      {"CREATE TABLE t (m TEXT CHECK (m IS NULL OR m IN ('x', 'y', 'z')))",
       "CREATE TABLE t (m TEXT CHECK (m IS NULL OR (m = 'x' OR m = 'y' OR m = 'z')))"},
      {"CREATE TABLE t (e TEXT CHECK (e IN ('a.b', 'c',\n    'l''a', '')), f TEXT CHECK (f IN ('1','2','3')))",
       "CREATE TABLE t (e TEXT CHECK ((e = 'a.b' OR e = 'c' OR e = 'l''a' OR e = '')), f TEXT CHECK ((f = '1' OR "
       "f = '2' OR f = '3')))"},
      {"CREATE TABLE t (a TEXT, b TEXT, CHECK (a = 'x' OR b IN ('p', 'q', 'r')))",
       "CREATE TABLE t (a TEXT, b TEXT, CHECK (a = 'x' OR (b = 'p' OR b = 'q' OR b = 'r')))"},
      // SQLite compares one or two constants directly already.
      {"CREATE TABLE t (n INTEGER CHECK (n IN (0, 1)))", nullptr},
      // Negated, after AND (the end of a BETWEEN), or with an expression on the left: another meaning.
      {"CREATE TABLE t (s TEXT CHECK (s NOT IN ('a', 'b', 'c')))", nullptr},
      {"CREATE TABLE t (s TEXT CHECK (NOT s IN ('a', 'b', 'c')))", nullptr},
      {"CREATE TABLE t (n INTEGER, s TEXT CHECK (n BETWEEN 0 AND s IN ('a', 'b', 'c')))", nullptr},
      {"CREATE TABLE t (s TEXT CHECK (s || s IN ('a', 'b', 'c')))", nullptr},
      {"CREATE TABLE t (s TEXT CHECK (s COLLATE NOCASE IN ('a', 'b', 'c')))", nullptr},
      // Not a list of plain constants.
      {"CREATE TABLE t (s TEXT, u TEXT CHECK (u IN ('a', s, 'c')))", nullptr},
      {"CREATE TABLE t (n REAL CHECK (n IN (1.5, 2, 3)))", nullptr},
      {"CREATE TABLE t (s TEXT CHECK (s IN (SELECT 'a')))", nullptr},
      {"CREATE TABLE t (s TEXT CHECK (s IN ('a', 'b', 'c'", nullptr},
      // Quoted names and texts are copied as they stand.
      {"CREATE TABLE t (\"s\" TEXT CHECK (\"s\" IN ('a', 'b', 'c')))", nullptr},
      {"CREATE TABLE t (d TEXT DEFAULT '(s IN (''a'', ''b'', ''c''))')", nullptr},
      {"CREATE TABLE t (d TEXT DEFAULT 'it''s', s TEXT CHECK (s IN ('a', 'b', 'c')))",
       "CREATE TABLE t (d TEXT DEFAULT 'it''s', s TEXT CHECK ((s = 'a' OR s = 'b' OR s = 'c')))"},
      // A column whose type starts with IN.
      {"CREATE TABLE t (id INTEGER PRIMARY KEY, nb INT NOT NULL)", nullptr},
  };
  for (const auto& [sql, attendu] : cas) {
    SCOPED_TRACE(sql);
    const std::string reecrit = sans_listes_de_controle(sql);
    EXPECT_EQ(reecrit, attendu ? attendu : sql);
    EXPECT_EQ(sans_listes_de_controle(reecrit), reecrit);
  }
}

// Each list constraint of the schema as written by the migrations: table, column, constants.
struct Controle {
  std::string table;
  std::string colonne;
  std::string liste;
};

std::vector<Controle> controles_en_liste(Connexion& c) {
  // Three or more constants; the schema writes its lists on one or several lines.
  static const std::regex liste(R"(([a-z_]+) IN \(('[^']*'(\s*,\s*'[^']*'){2,}|-?\d+(\s*,\s*-?\d+){2,})\))");
  std::vector<Controle> v;
  SQLite::Statement st(c, "SELECT name, sql FROM sqlite_schema WHERE type = 'table' AND sql IS NOT NULL");
  while (st.executeStep()) {
    const std::string nom = st.getColumn(0).getString();
    const std::string sql = st.getColumn(1).getString();
    for (std::sregex_iterator it(sql.begin(), sql.end(), liste), fin; it != fin; ++it)
      v.push_back({nom, (*it)[1].str(), (*it)[2].str()});
  }
  return v;
}

std::string type_declare(Connexion& c, const Controle& k) {
  SQLite::Statement st(c, "SELECT type FROM pragma_table_info(?1) WHERE name = ?2");
  st.bind(1, k.table);
  st.bind(2, k.colonne);
  if (!st.executeStep()) throw std::runtime_error("colonne inconnue : " + k.table + "." + k.colonne);
  return st.getColumn(0).getString();
}

bool accepte(Connexion& c, const std::string& table, const std::string& valeur) {
  return test::refus(c, "INSERT INTO " + table + " (x) VALUES (" + valeur + ")").empty();
}

// Every list constraint of the schema, old and new form side by side, on columns of the same
// declared type, strict as the schema's tables and not: the same values get in and stay out.
TEST(ControlesEnListe, ChaqueControleDuSchemaAccepteEtRefuseLesMemesValeurs) {
  RepertoireTemporaire rep;
  auto base = test::base_en_version(rep.chemin() / "ancienne.sqlite", VERSION_SCHEMA);
  const auto controles = controles_en_liste(*base);
  ASSERT_GE(controles.size(), 20u);
  auto essai = test::connexion_ouverte(rep.chemin() / "essai.sqlite");
  // One transaction for the whole table: a refused insert undoes its own statement only.
  essai->exec("BEGIN");
  int n = 0;
  for (const auto& k : controles) {
    SCOPED_TRACE(k.table + "." + k.colonne + " IN (" + k.liste + ")");
    const std::string type = type_declare(*base, k);
    const std::string ancien = "x IN (" + k.liste + ")";
    const std::string neuf = sans_listes_de_controle("CHECK (" + ancien + ")");
    ASSERT_EQ(neuf.find(" IN "), std::string::npos) << neuf;
    std::vector<std::string> valeurs = {"NULL", "''",  "'autre'", "0",   "1",     "2",
                                        "-1",   "1.0", "'1'",     "'0'", "x'00'", "x'6d616e6761'"};
    std::regex constante(R"('[^']*'|-?\d+)");
    for (std::sregex_iterator it(k.liste.begin(), k.liste.end(), constante), fin; it != fin; ++it) {
      const std::string v = it->str();
      valeurs.push_back(v);
      valeurs.push_back("upper(" + v + ")");
      valeurs.push_back(v + " || ' '");
      valeurs.push_back("' ' || " + v);
      valeurs.push_back("CAST(" + v + " AS BLOB)");
      valeurs.push_back("CAST(" + v + " AS REAL)");
      valeurs.push_back("CAST(" + v + " AS TEXT)");
    }
    for (const char* strict : {" STRICT", ""}) {
      if (*strict && type != "TEXT" && type != "INTEGER") continue;
      const std::string a = "a" + std::to_string(n), b = "b" + std::to_string(n);
      ++n;
      essai->exec("CREATE TABLE " + a + " (x " + type + " CHECK (" + ancien + "))" + strict);
      essai->exec("CREATE TABLE " + b + " (x " + type + " " + neuf + ")" + strict);
      int acceptees = 0;
      for (const auto& v : valeurs) {
        SCOPED_TRACE(v + strict);
        const bool avant = accepte(*essai, a, v);
        EXPECT_EQ(accepte(*essai, b, v), avant);
        acceptees += avant;
      }
      // The same rows kept by both forms, and some of them at all.
      EXPECT_GT(acceptees, 0);
      EXPECT_EQ(colonne(*essai, "SELECT quote(x) FROM " + a), colonne(*essai, "SELECT quote(x) FROM " + b));
    }
  }
}

// Temporary tables each table's insert program builds (its constraints, its triggers' own
// statements are programs of their own), by table.
std::map<std::string, int> tables_temporaires(Connexion& c) {
  std::map<std::string, int> n;
  for (const auto& table : colonne(c,
                                   "SELECT name FROM pragma_table_list WHERE schema = 'main' AND type = 'table' "
                                   "AND name NOT LIKE 'sqlite_%' ORDER BY name")) {
    SQLite::Statement programme(c, "EXPLAIN INSERT INTO \"" + table + "\" DEFAULT VALUES");
    int& ouvertes = n[table];
    while (programme.executeStep()) ouvertes += programme.getColumn(1).getString() == "OpenEphemeral";
  }
  return n;
}

TEST(ControlesEnListe, BaseExistanteReecriteALOuvertureSansChangerDeVersion) {
  RepertoireTemporaire rep;
  std::map<std::string, int> avant;
  {
    auto ancienne = test::base_en_version(rep.chemin() / FICHIER_BASE, VERSION_SCHEMA);
    ancienne->exec("INSERT INTO manga (titre) VALUES ('Projet')");
    ancienne->exec("INSERT INTO fiche (manga_id, genre, nom) VALUES (1, 'personnage', 'Rin')");
    ancienne->exec("INSERT INTO idee (manga_id, texte, origine, statut) VALUES (1, 'a', 'auteur', 'canon')");
    EXPECT_FALSE(controles_en_liste(*ancienne).empty());
    avant = tables_temporaires(*ancienne);
    for (const auto& k : controles_en_liste(*ancienne)) --avant[k.table];
  }
  journal::Capture capture;
  auto b = ouvrir_base(rep.chemin());
  ASSERT_TRUE(b) << debug_erreur(b.error());
  EXPECT_TRUE(capture.contient("contrôles en liste réécrits"));
  auto r = avec_base(*b, [&](Connexion& c) {
    EXPECT_EQ(entier(c, "PRAGMA user_version"), VERSION_SCHEMA);
    EXPECT_EQ(controles_en_liste(c).size(), 0u);
    // One table fewer per list, and nothing else changed in the programs.
    EXPECT_EQ(tables_temporaires(c), avant);
    EXPECT_EQ(test::texte(c, "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(entier(c, "PRAGMA writable_schema"), 0);
    int defensif = -1;
    sqlite3_db_config(c.poignee(), SQLITE_DBCONFIG_DEFENSIVE, -1, &defensif);
    EXPECT_EQ(defensif, 1);
    EXPECT_EQ(colonne(c, "SELECT statut FROM idee"), std::vector<std::string>{"canon"});
    // Still refused, still accepted.
    EXPECT_NE(test::refus(c, "INSERT INTO idee (manga_id, texte, origine, statut) VALUES (1, 'b', 'auteur', 'rien')"),
              "");
    EXPECT_NE(test::refus(c, "UPDATE fiche SET genre = 'lieu'"), "");
    EXPECT_EQ(test::refus(c, "INSERT INTO idee (manga_id, texte, origine, statut) VALUES (1, 'b', 'auteur', 'carnet')"),
              "");
    auto encore = reecrire_controles_en_liste(c);
    EXPECT_TRUE(encore && !*encore);
  });
  ASSERT_TRUE(r) << debug_erreur(r.error());
  // A database made by this build is rewritten from its first opening.
  RepertoireTemporaire neuve;
  auto n = ouvrir_base(neuve.chemin());
  ASSERT_TRUE(n) << debug_erreur(n.error());
  auto vide = avec_base(*n, [](Connexion& c) { EXPECT_EQ(controles_en_liste(c).size(), 0u); });
  ASSERT_TRUE(vide) << debug_erreur(vide.error());
}

// A row that its constraint refuses (written by something that turned the checks off) fails the
// check of its table: every text stays in its old form and the base opens as before.
TEST(ControlesEnListe, LigneHorsDeSaListeLaisseLAncienneForme) {
  RepertoireTemporaire rep;
  {
    auto ancienne = test::base_en_version(rep.chemin() / FICHIER_BASE, VERSION_SCHEMA);
    ancienne->exec("INSERT INTO manga (titre) VALUES ('Projet')");
    ancienne->exec("PRAGMA ignore_check_constraints = ON");
    ancienne->exec("INSERT INTO idee (manga_id, texte, origine, statut) VALUES (1, 'a', 'auteur', 'rien')");
    ancienne->exec("PRAGMA ignore_check_constraints = OFF");
  }
  journal::Capture capture;
  auto b = ouvrir_base(rep.chemin());
  ASSERT_TRUE(b) << debug_erreur(b.error());
  EXPECT_TRUE(capture.contient("contrôles en liste laissés tels quels"));
  auto r = avec_base(*b, [&](Connexion& c) {
    EXPECT_FALSE(controles_en_liste(c).empty());
    EXPECT_EQ(entier(c, "PRAGMA writable_schema"), 0);
    EXPECT_EQ(colonne(c, "SELECT statut FROM idee"), std::vector<std::string>{"rien"});
  });
  ASSERT_TRUE(r) << debug_erreur(r.error());
}

// The rewrite and the indexes are only speed-ups: a database that another connection keeps busy
// opens all the same, in the old form, and the log says why.
TEST(ControlesEnListe, BaseOccupeeSOuvreDansLAncienneForme) {
  RepertoireTemporaire rep;
  { auto ancienne = test::base_en_version(rep.chemin() / FICHIER_BASE, VERSION_SCHEMA); }
  auto occupante = test::connexion_ouverte(rep.chemin() / FICHIER_BASE);
  occupante->exec("BEGIN IMMEDIATE");
  journal::Capture capture;
  auto b = ouvrir_base(rep.chemin());
  occupante->exec("ROLLBACK");
  ASSERT_TRUE(b) << debug_erreur(b.error());
  EXPECT_TRUE(capture.contient("contrôles en liste non réécrits"));
  EXPECT_TRUE(capture.contient("index de la base non créés"));
  auto r = avec_base(*b, [&](Connexion& c) {
    EXPECT_FALSE(controles_en_liste(c).empty());
    EXPECT_EQ(entier(c, "PRAGMA writable_schema"), 0);
    int defensif = -1;
    sqlite3_db_config(c.poignee(), SQLITE_DBCONFIG_DEFENSIVE, -1, &defensif);
    EXPECT_EQ(defensif, 1);
    c.exec("INSERT INTO manga (titre) VALUES ('Projet')");
  });
  ASSERT_TRUE(r) << debug_erreur(r.error());
}

// What a project file is checked against does not see the constraints' text, and the schema
// version stays: a file written with either form is read by a database of the other.
TEST(ControlesEnListe, FichiersDeProjetLusDansLesDeuxSens) {
  RepertoireTemporaire rep_neuve, rep_ancienne;
  auto neuve = ouvrir_base(rep_neuve.chemin());
  ASSERT_TRUE(neuve) << debug_erreur(neuve.error());
  auto ancienne = test::base_en_version(rep_ancienne.chemin() / FICHIER_BASE, VERSION_SCHEMA);
  // As an older build leaves it: its own indexes made, its constraints as lists.
  ASSERT_TRUE(creer_index_de_la_base(*ancienne));
  ASSERT_FALSE(controles_en_liste(*ancienne).empty());
  auto ref_ancienne = lire_reference_import(*ancienne);
  ASSERT_TRUE(ref_ancienne) << debug_erreur(ref_ancienne.error());
  auto projet = [](Connexion& c) {
    c.exec("INSERT INTO manga (titre) VALUES ('Kaze')");
    c.exec("INSERT INTO fiche (manga_id, genre, nom) VALUES (1, 'personnage', 'Aki')");
    c.exec("INSERT INTO idee (manga_id, texte, origine, statut, fiche_id) VALUES (1, 'idée', 'auteur', 'canon', 1)");
  };
  projet(*ancienne);
  auto r = avec_base(*neuve, [&](Connexion& c) -> Resultat<void> {
    const auto ref = TRY(lire_reference_import(c));
    EXPECT_EQ(ref.version, ref_ancienne->version);
    std::vector<std::string> differents;
    for (const auto& [nom, objet] : ref.schema)
      if (auto it = ref_ancienne->schema.find(nom); it == ref_ancienne->schema.end() || !(it->second == objet))
        differents.push_back(nom);
    EXPECT_EQ(differents, std::vector<std::string>{});
    EXPECT_EQ(ref.schema.size(), ref_ancienne->schema.size());
    EXPECT_EQ(ref.plan.size(), ref_ancienne->plan.size());
    projet(c);
    const auto de_la_neuve = TRY(exporter_projet(c, 1));
    const auto de_l_ancienne = TRY(exporter_projet(*ancienne, 1));
    EXPECT_EQ(TRY(lire_manifeste_octets(de_la_neuve)).schema, VERSION_SCHEMA);
    EXPECT_EQ(TRY(importer_projet(*ancienne, de_la_neuve)).manga_id, 2);
    EXPECT_EQ(TRY(importer_projet(c, de_l_ancienne)).manga_id, 2);
    EXPECT_EQ(entier(c, "SELECT count(*) FROM idee WHERE statut = 'canon'"), 2);
    EXPECT_EQ(entier(*ancienne, "SELECT count(*) FROM idee WHERE statut = 'canon'"), 2);
    return {};
  });
  ASSERT_TRUE(r) << debug_erreur(r.error());
}

}  // namespace
}  // namespace zarn
