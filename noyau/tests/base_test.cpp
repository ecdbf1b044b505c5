// The shared connection: its settings, avec_base's error mapping and its recovery.
#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "kit_test/sqlite_externe.hpp"
#include "noyau/base/base.hpp"
#include "noyau/journal.hpp"
#include "noyau/tests/base_outils.hpp"

namespace zarn {
namespace {

using test::entier;
using test::RepertoireTemporaire;
using test::texte;

mode_t droits(const std::filesystem::path& p) {
  struct stat st {};
  if (::stat(p.c_str(), &st) != 0) return 07777;
  return st.st_mode & 0777;
}

BasePartagee base_ouverte(const RepertoireTemporaire& rep) {
  auto b = ouvrir_base(rep.chemin());
  if (!b) throw std::runtime_error(debug_erreur(b.error()));
  return *b;
}

void creer_essai(const BasePartagee& base) {
  auto r =
      avec_base(base, [](Connexion& c) { c.exec("CREATE TABLE essai (v INTEGER NOT NULL CHECK (v > 0)) STRICT"); });
  ASSERT_TRUE(r) << debug_erreur(r.error());
}

std::int64_t lignes_essai(const BasePartagee& base) {
  auto n = avec_base(base, [](Connexion& c) { return entier(c, "SELECT count(*) FROM essai"); });
  if (!n) throw std::runtime_error(debug_erreur(n.error()));
  return *n;
}

TEST(Base, ReglagesDeLaConnexionPartagee) {
  RepertoireTemporaire rep;
  auto base = base_ouverte(rep);
  auto r = avec_base(base, [](Connexion& c) {
    EXPECT_EQ(entier(c, "PRAGMA foreign_keys"), 1);
    EXPECT_EQ(texte(c, "PRAGMA journal_mode"), "wal");
    EXPECT_EQ(entier(c, "PRAGMA recursive_triggers"), 1);
    EXPECT_EQ(entier(c, "PRAGMA busy_timeout"), DELAI_OCCUPE_MS);
    EXPECT_EQ(entier(c, "PRAGMA user_version"), VERSION_SCHEMA);
    int defensif = -1;
    sqlite3_db_config(c.poignee(), SQLITE_DBCONFIG_DEFENSIVE, -1, &defensif);
    EXPECT_EQ(defensif, 1);
    // Defensive mode: the schema cannot be written by hand.
    EXPECT_NE(test::refus(c, "PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = '' WHERE name = 'manga'"),
              "");
  });
  ASSERT_TRUE(r) << debug_erreur(r.error());
}

// Each connection is used by one thread at a time: SQLite keeps no mutex of its own for it, and
// no allocation counters (a global mutex on every allocation) in any binary that opens one.
TEST(Base, SqliteSansVerrouParConnexionNiComptesDeMemoire) {
  RepertoireTemporaire rep;
  auto base = base_ouverte(rep);
  auto r = avec_base(base, [](Connexion& c) {
    EXPECT_EQ(sqlite3_db_mutex(c.poignee()), nullptr);
    EXPECT_EQ(entier(c, "SELECT count(*) FROM manga"), 0);
  });
  ASSERT_TRUE(r) << debug_erreur(r.error());
  EXPECT_EQ(sqlite3_memory_used(), 0);
  EXPECT_EQ(sqlite3_memory_highwater(0), 0);
}

TEST(Base, FichiersLisiblesParLeSeulProprietaire) {
  RepertoireTemporaire rep;
  const mode_t ancien = ::umask(022);
  {
    auto base = base_ouverte(rep);
    auto r = avec_base(base, [](Connexion& c) { c.exec("INSERT INTO manga (titre) VALUES ('Kaze')"); });
    ASSERT_TRUE(r);
    // While the connection lives the WAL and shared-memory files exist.
    for (const char* nom : {"zarn.sqlite", "zarn.sqlite-wal", "zarn.sqlite-shm"}) {
      SCOPED_TRACE(nom);
      EXPECT_EQ(droits(rep.chemin() / nom), 0600u);
    }
  }
  ::umask(ancien);
}

TEST(Base, FichierTropOuvertEstResserre) {
  RepertoireTemporaire rep;
  { auto base = base_ouverte(rep); }
  ::chmod((rep.chemin() / FICHIER_BASE).c_str(), 0644);
  auto base = base_ouverte(rep);
  EXPECT_EQ(droits(rep.chemin() / FICHIER_BASE), 0600u);
}

// Closing any descriptor of the file drops every lock the process holds on it. Opening another
// connection while the shared one lives (the backup copy, a sync cycle) must not: otherwise
// another program, closing, believes it was the last user, folds the log in and deletes it under
// the shared connection, whose later writes then go to a file nobody can find.
TEST(Base, UneAutreConnexionLaisseLesVerrousDeLaPartagee) {
  for (const mode_t mode : {0600, 0644}) {
    SCOPED_TRACE(mode);
    RepertoireTemporaire rep;
    auto base = base_ouverte(rep);
    ASSERT_TRUE(avec_base(base, [](Connexion& c) { c.exec("INSERT INTO manga (titre) VALUES ('Kaze')"); }));
    const auto fichier = rep.chemin() / FICHIER_BASE;
    ASSERT_EQ(::chmod(fichier.c_str(), mode), 0);
    { auto autre = test::connexion_ouverte(fichier); }
    EXPECT_EQ(droits(fichier), 0600u);
    EXPECT_EQ(test::sqlite_externe(fichier, "SELECT count(*) FROM manga;"), "1");
    EXPECT_TRUE(std::filesystem::exists(fichier.string() + "-wal"));
    ASSERT_TRUE(avec_base(base, [](Connexion& c) { c.exec("INSERT INTO manga (titre) VALUES ('Uta')"); }));
    EXPECT_EQ(test::sqlite_externe(fichier, "SELECT count(*) FROM manga;"), "2");
  }
}

TEST(Base, OuvertureImpossible) {
  struct Cas {
    const char* nom;
    void (*preparer)(const std::filesystem::path&);
  };
  const Cas cas[] = {
      {"pas une base",
       [](const std::filesystem::path& d) {
         std::ofstream(d / FICHIER_BASE) << "ceci n'est pas une base de données SQLite, vraiment pas du tout.";
       }},
      {"un dossier", [](const std::filesystem::path& d) { std::filesystem::create_directory(d / FICHIER_BASE); }},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    RepertoireTemporaire rep;
    c.preparer(rep.chemin());
    auto b = ouvrir_base(rep.chemin());
    ASSERT_FALSE(b);
    EXPECT_EQ(b.error().genre, Erreur::Genre::Base);
  }
}

TEST(Base, ErreurSqlDevientBaseEtLaConnexionResteUtilisable) {
  RepertoireTemporaire rep;
  auto base = base_ouverte(rep);
  creer_essai(base);
  journal::Capture capture;
  struct Cas {
    const char* nom;
    std::string sql;
    int code;
  };
  const Cas cas[] = {
      {"syntaxe", "INSERT INTO essai VALEURS (1)", SQLITE_ERROR},
      {"contrainte CHECK", "INSERT INTO essai (v) VALUES (0)", SQLITE_CONSTRAINT_CHECK},
      {"type strict", "INSERT INTO essai (v) VALUES ('x')", SQLITE_CONSTRAINT_DATATYPE},
      {"dans une transaction", "BEGIN IMMEDIATE; INSERT INTO essai (v) VALUES (5); INSERT INTO essai (v) VALUES (-1)",
       SQLITE_CONSTRAINT_CHECK},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    auto r = avec_base(base, [&](Connexion& cx) { cx.exec(c.sql); });
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().genre, Erreur::Genre::Base);
    EXPECT_EQ(r.error().code_sql, c.code);
    EXPECT_FALSE(r.error().texte.empty());
    // The next request finds the connection outside any transaction, with nothing half-written.
    auto hors = avec_base(base, [](Connexion& cx) { return cx.dans_transaction(); });
    ASSERT_TRUE(hors);
    EXPECT_FALSE(*hors);
    EXPECT_EQ(lignes_essai(base), 0);
  }
  EXPECT_TRUE(capture.contient("zarn_noyau::base"));
  auto ok = avec_base(base, [](Connexion& c) { c.exec("INSERT INTO essai (v) VALUES (3)"); });
  EXPECT_TRUE(ok);
  EXPECT_EQ(lignes_essai(base), 1);
}

TEST(Base, ExceptionDansUneTransactionOuverte) {
  RepertoireTemporaire rep;
  auto base = base_ouverte(rep);
  creer_essai(base);
  journal::Capture capture;
  auto r = avec_base(base, [](Connexion& c) -> Resultat<int> {
    TransactionEcriture tx(c);
    c.exec("INSERT INTO essai (v) VALUES (1)");
    // A raw BEGIN (no RAII guard) must not survive the exception either.
    throw std::runtime_error("panne au milieu");
  });
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().genre, Erreur::Genre::Interne);
  EXPECT_EQ(r.error().texte, "panne au milieu");
  auto brut = avec_base(base, [](Connexion& c) {
    c.exec("BEGIN IMMEDIATE; INSERT INTO essai (v) VALUES (2)");
    throw 42;
  });
  ASSERT_FALSE(brut);
  EXPECT_EQ(brut.error().genre, Erreur::Genre::Interne);
  EXPECT_TRUE(capture.contient("panne au milieu"));
  // Never poisoned: later calls run normally.
  EXPECT_EQ(lignes_essai(base), 0);
  auto ensuite = avec_base(base, [](Connexion& c) {
    TransactionEcriture tx(c);
    c.exec("INSERT INTO essai (v) VALUES (7)");
    tx.valider();
    return 7;
  });
  ASSERT_TRUE(ensuite);
  EXPECT_EQ(*ensuite, 7);
  EXPECT_EQ(lignes_essai(base), 1);
}

TEST(Base, PointDeRepriseSeulOuImbrique) {
  RepertoireTemporaire rep;
  auto base = base_ouverte(rep);
  creer_essai(base);
  auto r = avec_base(base, [](Connexion& c) {
    {
      PointDeReprise seul(c);  // outside a transaction: its own, committed
      EXPECT_TRUE(c.dans_transaction());
      c.exec("INSERT INTO essai (v) VALUES (1)");
      seul.valider();
    }
    EXPECT_FALSE(c.dans_transaction());
    {
      PointDeReprise abandonne(c);
      c.exec("INSERT INTO essai (v) VALUES (2)");
    }
    EXPECT_FALSE(c.dans_transaction());
    TransactionEcriture tx(c);
    c.exec("INSERT INTO essai (v) VALUES (3)");
    {
      PointDeReprise annule(c);
      c.exec("INSERT INTO essai (v) VALUES (4)");
    }
    {
      PointDeReprise garde(c);
      c.exec("INSERT INTO essai (v) VALUES (5)");
      garde.valider();
    }
    EXPECT_TRUE(c.dans_transaction());  // the caller's transaction stays open
    tx.valider();
  });
  ASSERT_TRUE(r);
  auto valeurs = avec_base(base, [](Connexion& c) {
    return c.execAndGet("SELECT group_concat(v, ',') FROM (SELECT v FROM essai ORDER BY v)").getString();
  });
  EXPECT_EQ(*valeurs, "1,3,5");
}

TEST(Base, ResultatsDeLaClosure) {
  RepertoireTemporaire rep;
  auto base = base_ouverte(rep);
  creer_essai(base);
  auto refus = avec_base(base, [](Connexion&) -> Resultat<int> { return Echec(Erreur::refuse("Titre vide.")); });
  ASSERT_FALSE(refus);
  EXPECT_EQ(refus.error(), Erreur::refuse("Titre vide."));

  auto texte_lu = avec_base(base, [](Connexion&) { return std::string("ok"); });
  ASSERT_TRUE(texte_lu);
  EXPECT_EQ(*texte_lu, "ok");

  // Success with a transaction left open would silently lose the work: reported and undone.
  auto ouverte = avec_base(base, [](Connexion& c) { c.exec("BEGIN; INSERT INTO essai (v) VALUES (4)"); });
  ASSERT_FALSE(ouverte);
  EXPECT_EQ(ouverte.error().genre, Erreur::Genre::Interne);
  EXPECT_EQ(lignes_essai(base), 0);

  // avec_base inside avec_base on the same thread answers instead of waiting forever.
  auto imbrique = avec_base(base, [&](Connexion&) { return avec_base(base, [](Connexion&) { return 1; }); });
  ASSERT_FALSE(imbrique);
  EXPECT_EQ(imbrique.error().genre, Erreur::Genre::Interne);
}

TEST(Base, AppelsConcurrentsSerialises) {
  RepertoireTemporaire rep;
  auto base = base_ouverte(rep);
  creer_essai(base);
  std::atomic<int> echecs{0};
  std::vector<std::thread> fils;
  for (int f = 0; f < 8; ++f)
    fils.emplace_back([&] {
      for (int i = 0; i < 50; ++i) {
        auto r = avec_base(base, [](Connexion& c) {
          // Read-modify-write: only correct when calls never interleave.
          auto n = entier(c, "SELECT count(*) FROM essai");
          auto& st = c.preparer("INSERT INTO essai (v) VALUES (?1)");
          st.bind(1, n + 1);
          st.exec();
        });
        if (!r) ++echecs;
      }
    });
  for (auto& f : fils) f.join();
  EXPECT_EQ(echecs.load(), 0);
  auto distinct = avec_base(base, [](Connexion& c) { return entier(c, "SELECT count(DISTINCT v) FROM essai"); });
  ASSERT_TRUE(distinct);
  EXPECT_EQ(*distinct, 400);
}

TEST(Base, RequetesEnCacheLibereesEnFinDAppel) {
  RepertoireTemporaire rep;
  auto base = base_ouverte(rep);
  creer_essai(base);
  ASSERT_TRUE(avec_base(base, [](Connexion& c) { c.exec("INSERT INTO essai (v) VALUES (1), (2), (3)"); }));
  // Step once only: the statement would keep its read snapshot if nobody reset it.
  auto premier = avec_base(base, [](Connexion& c) {
    auto& st = c.preparer("SELECT v FROM essai ORDER BY v");
    st.executeStep();
    return st.getColumn(0).getInt();
  });
  ASSERT_TRUE(premier);
  EXPECT_EQ(*premier, 1);
  auto autre = test::connexion_ouverte(rep.chemin() / FICHIER_BASE);
  autre->exec("INSERT INTO essai (v) VALUES (4)");
  SQLite::Statement point(*autre, "PRAGMA wal_checkpoint(TRUNCATE)");
  ASSERT_TRUE(point.executeStep());
  EXPECT_EQ(point.getColumn(0).getInt(), 0) << "un lecteur retient encore le journal";
  // The same statement comes back reset, bindings cleared.
  auto encore = avec_base(base, [](Connexion& c) {
    auto& st = c.preparer("SELECT v FROM essai ORDER BY v");
    st.executeStep();
    return st.getColumn(0).getInt();
  });
  ASSERT_TRUE(encore);
  EXPECT_EQ(*encore, 1);
}

// A statement still writing (stepped to its RETURNING row, never reset) makes SQLite refuse the
// COMMIT as busy: the fault of this program, said as one (500), not the lock of another program
// (503). Held by a RemiseAZero it is reset, and the same commit goes through.
TEST(Base, EcritureLaisseeEnCoursAuMomentDeValider) {
  RepertoireTemporaire rep;
  auto base = base_ouverte(rep);
  creer_essai(base);
  constexpr const char* AJOUT = "INSERT INTO essai (v) VALUES (?1) RETURNING v";
  for (const bool remise : {false, true}) {
    SCOPED_TRACE(remise ? "remise à zéro" : "laissée en cours");
    auto r = avec_base(base, [&](Connexion& c) {
      {
        auto& st = c.preparer(AJOUT);
        std::optional<RemiseAZero> raz;
        if (remise) raz.emplace(st);
        st.bind(1, 1);
        st.executeStep();
      }
      TransactionEcriture t(c);
      c.exec("INSERT INTO essai (v) VALUES (2)");
      t.valider();
    });
    if (remise) {
      ASSERT_TRUE(r) << debug_erreur(r.error());
      EXPECT_EQ(*avec_base(base, [](Connexion& c) { return entier(c, "SELECT count(*) FROM essai"); }), 2);
    } else {
      ASSERT_FALSE(r);
      EXPECT_FALSE(base_occupee(r.error())) << debug_erreur(r.error());
      EXPECT_EQ(message_erreur(r.error()).code, "interne");
      EXPECT_EQ(*avec_base(base, [](Connexion& c) { return entier(c, "SELECT count(*) FROM essai"); }), 0);
    }
  }
}

TEST(Base, ConnexionSecondaireMemeFichier) {
  RepertoireTemporaire rep;
  auto base = base_ouverte(rep);
  auto autre = test::connexion_ouverte(rep.chemin() / FICHIER_BASE);
  EXPECT_EQ(entier(*autre, "PRAGMA foreign_keys"), 1);
  EXPECT_EQ(entier(*autre, "PRAGMA busy_timeout"), DELAI_OCCUPE_MS);
  EXPECT_EQ(entier(*autre, "PRAGMA recursive_triggers"), 1);
  // Write transactions take the write lock at BEGIN: a second writer cannot start one.
  auto r = avec_base(base, [&](Connexion& c) {
    TransactionEcriture tx(c);
    sqlite3_busy_timeout(autre->poignee(), 0);
    EXPECT_EQ(sqlite3_exec(autre->poignee(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_BUSY);
    // Readers still read while the shared connection writes (WAL).
    c.exec("INSERT INTO manga (titre) VALUES ('Kaze')");
    EXPECT_EQ(entier(*autre, "SELECT count(*) FROM manga"), 0);
    tx.valider();
  });
  ASSERT_TRUE(r) << debug_erreur(r.error());
  EXPECT_EQ(entier(*autre, "SELECT count(*) FROM manga"), 1);
}

}  // namespace
}  // namespace zarn

namespace zarn {
namespace {

TEST(BaseEtrangere, SchemaSansConfiance) {
  RepertoireTemporaire rep;
  const auto fichier = rep.chemin() / "importe.sqlite";
  { test::base_en_version(fichier, VERSION_SCHEMA)->exec("INSERT INTO manga (id, titre) VALUES (1, 'Kaze')"); }
  auto c = ouvrir_connexion(fichier, Confiance::FichierEtranger);
  ASSERT_TRUE(c) << debug_erreur(c.error());
  EXPECT_EQ(entier(**c, "PRAGMA trusted_schema"), 0);
  EXPECT_EQ(entier(**c, "SELECT count(*) FROM manga"), 1);
  // The schema's JSON checks still work without trust...
  EXPECT_EQ(
      test::refus(**c,
                  "INSERT INTO carte (id, manga_id, nom, genre_image, image) VALUES (1, 1, 'C', 'image/png', x'00');"
                  "INSERT INTO trace (carte_id, genre, points) VALUES (1, 'route', '[[0,0]]')"),
      "");
  EXPECT_NE(test::refus(**c, "INSERT INTO trace (carte_id, genre, points) VALUES (1, 'route', '[[0,0]')"), "");
  // ...but nothing that reaches the search index through a trigger can run.
  EXPECT_NE(test::refus(**c, "INSERT INTO fiche (manga_id, genre, nom) VALUES (1, 'personnage', 'Aki')").find("unsafe"),
            std::string::npos);
  EXPECT_EQ(entier(**c, "SELECT count(*) FROM fiche"), 0);
}

// Our own file checks JSON columns with SQLite's json_valid, a foreign one with ours: the same
// texts pass and fail under both.
TEST(BaseEtrangere, ControlesJsonIdentiquesSelonLaConfiance) {
  struct Cas {
    const char* points;
    bool accepte;
  };
  const Cas cas[] = {
      {"[[0,0],[1.5,-2e3]]", true},
      {"{\"a\":\"\\u00e9t\u00e9\"}", true},
      {"[]", true},
      {"[[0,0]", false},
      {"[1,]", false},
      {"{'a':1}", false},
      {"", false},
      {"[1] [2]", false},
      {"\"a\tb\"", false},
  };
  for (const auto confiance : {Confiance::NotreFichier, Confiance::FichierEtranger}) {
    RepertoireTemporaire rep;
    const auto fichier = rep.chemin() / "base.sqlite";
    {
      test::base_en_version(fichier, VERSION_SCHEMA)
          ->exec(
              "INSERT INTO manga (id, titre) VALUES (1, 'Kaze');"
              "INSERT INTO carte (id, manga_id, nom, genre_image, image) VALUES (1, 1, 'C', 'image/png', x'00')");
    }
    auto c = ouvrir_connexion(fichier, confiance);
    ASSERT_TRUE(c) << debug_erreur(c.error());
    for (const auto& [points, accepte] : cas) {
      SQLite::Statement st(**c, "INSERT INTO trace (carte_id, genre, points) VALUES (1, 'route', ?1)");
      st.bind(1, points);
      bool passe = true;
      try {
        st.exec();
      } catch (const SQLite::Exception&) {
        passe = false;
      }
      EXPECT_EQ(passe, accepte) << points
                                << (confiance == Confiance::NotreFichier ? " (notre fichier)" : " (étranger)");
    }
  }
}

}  // namespace
}  // namespace zarn
