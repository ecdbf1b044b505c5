// The typed row reader on a real database file: every type against what a STRICT table holds,
// a SELECT list of another length, names, and the failures it gives as values.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "noyau/base/ligne.hpp"
#include "noyau/tests/base_outils.hpp"

namespace zarn {
namespace {

// The path of the connection comes from rep, so rep must be declared first. Destruction runs the
// other way and closes the connection before the folder object goes.
struct Ligne : ::testing::Test {
  test::RepertoireTemporaire rep;
  std::unique_ptr<Connexion> c = test::connexion_ouverte(rep.chemin() / "ligne.db");
  void SetUp() override {
    // Inserted into an empty table, the rows take rowids 1, 2 and 3: full values, NULLs, then
    // empty or odd ones. 3000000000 exceeds the 32-bit maximum of 2147483647, and in x'c328' the
    // byte c3 calls for a continuation byte that 28 is not.
    c->exec(R"sql(
CREATE TABLE t (n INTEGER, r REAL, x TEXT, b BLOB, a ANY) STRICT;
INSERT INTO t VALUES (7, 2.5, 'été', x'00ff41', 3000000000);
INSERT INTO t VALUES (NULL, NULL, NULL, NULL, NULL);
INSERT INTO t VALUES (0, -1.0, '', x'', CAST(x'c328' AS TEXT));
)sql");
  }
  // The statement stepped onto the row of that rowid.
  SQLite::Statement rangee(const std::string& select, int rowid) {
    SQLite::Statement st(*c, "SELECT " + select + " FROM t WHERE rowid = " + std::to_string(rowid));
    // EXPECT and not ASSERT, because gtest's fatal assertions only compile in functions that
    // return void.
    EXPECT_TRUE(st.executeStep());
    return st;
  }
};

TEST_F(Ligne, ToutesLesSortesDansLOrdreDuSelect) {
  // The same column is selected several times so that it can be read as different types. The
  // comparison n = 7 yields the integer 1, read as bool, and the integer 1 + 1 is accepted as a
  // double.
  auto st = rangee("n, r, x, b, n, n = 7, x, 1 + 1", 1);
  auto l = lire_ligne<std::int64_t, double, std::string, OctetsBlob, int, bool, std::string_view, double>(st);
  ASSERT_TRUE(l) << debug_erreur(l.error());
  const auto& [n, r, x, b, court, drapeau, vue, somme] = *l;
  EXPECT_EQ(n, 7);
  EXPECT_EQ(r, 2.5);
  EXPECT_EQ(x, "été");
  // The literal is split because a hex escape takes as many hex digits as follow, and would
  // swallow the A. The length is given because the content starts with a NUL byte.
  EXPECT_EQ(b.octets, std::string("\0\xff"
                                  "A",
                                  3));
  EXPECT_EQ(court, 7);
  EXPECT_TRUE(drapeau);
  // A string_view owns no text, so it is compared while st still stands on its row.
  EXPECT_EQ(vue, "été");
  EXPECT_EQ(somme, 2.0);
}

TEST_F(Ligne, NulSeulementDansUnOptionnel) {
  auto st = rangee("n, r, x, b", 2);
  auto nuls = lire_ligne<std::optional<std::int64_t>, std::optional<double>, std::optional<std::string>,
                         std::optional<OctetsBlob>>(st);
  ASSERT_TRUE(nuls) << debug_erreur(nuls.error());
  EXPECT_EQ(*nuls, std::make_tuple(std::nullopt, std::nullopt, std::nullopt, std::nullopt));

  auto pleins = rangee("n, x", 1);
  auto valeurs = lire_ligne<std::optional<std::int64_t>, std::optional<std::string>>(pleins);
  ASSERT_TRUE(valeurs) << debug_erreur(valeurs.error());
  EXPECT_EQ(*valeurs, std::make_tuple(std::optional<std::int64_t>(7), std::optional<std::string>("été")));

  // Empty is not NULL: SQLite hands out a null pointer for a zero-length blob, yet the plain types
  // must read these columns as empty values.
  auto vides = rangee("x, b", 3);
  auto v = lire_ligne<std::string, OctetsBlob>(vides);
  ASSERT_TRUE(v) << debug_erreur(v.error());
  EXPECT_EQ(std::get<0>(*v), "");
  EXPECT_EQ(std::get<1>(*v).octets, "");
}

// The row read as T..., its values dropped.
template <class... T>
Resultat<void> lire_seulement(const SQLite::Statement& st) {
  // Dropping the tuple gives every instantiation the same signature, which lets the table below
  // hold them as plain function pointers. An error passes through map unchanged.
  return lire_ligne<T...>(st).map([](auto&&) {});
}

// Each refused column, and what the message names.
TEST_F(Ligne, ValeurRefusee) {
  struct Cas {
    const char* select;
    int rowid;
    Resultat<void> (*lire)(const SQLite::Statement&);
    const char* nomme;
  };
  // No conversion is made between text, blob and numbers, and a REAL is refused as an integer even
  // though an integer is accepted as a double. Column a fails once for its range and once for its
  // bytes.
  const Cas cas[] = {
      {"n", 2, &lire_seulement<std::int64_t>, "« n »"},
      {"x", 2, &lire_seulement<std::string>, "« x »"},
      {"x", 1, &lire_seulement<std::int64_t>, "entier attendu"},
      {"n", 1, &lire_seulement<std::string>, "texte attendu"},
      {"r", 1, &lire_seulement<std::int64_t>, "entier attendu"},
      {"x", 1, &lire_seulement<double>, "réel attendu"},
      {"x", 1, &lire_seulement<OctetsBlob>, "blob attendu"},
      {"b", 1, &lire_seulement<std::string>, "texte attendu"},
      {"a", 1, &lire_seulement<int>, "32 bits"},
      {"a", 3, &lire_seulement<std::string>, "UTF-8"},
      // The second column fails after the first one read: the row as a whole fails.
      {"n, x", 2, &lire_seulement<std::optional<std::int64_t>, std::string>, "« x »"},
  };
  for (const auto& k : cas) {
    SCOPED_TRACE(std::string(k.select) + " rowid " + std::to_string(k.rowid));
    auto st = rangee(k.select, k.rowid);
    auto r = k.lire(st);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().genre, Erreur::Genre::Base);
    EXPECT_NE(r.error().texte.find(k.nomme), std::string::npos) << r.error().texte;
  }
}

// A column added to the SELECT, or one taken out, fails the row instead of shifting the others.
TEST_F(Ligne, LargeurDuSelect) {
  // Two columns are asked for. In "n, x, r" the first two have the right types, so only the count
  // can reveal the third.
  for (const char* select : {"n, x, r", "n"}) {
    SCOPED_TRACE(select);
    auto st = rangee(select, 1);
    auto l = lire_ligne<std::int64_t, std::string>(st);
    ASSERT_FALSE(l);
    EXPECT_EQ(l.error().genre, Erreur::Genre::Base);
    EXPECT_NE(l.error().texte.find("attendues"), std::string::npos) << l.error().texte;
  }
}

TEST_F(Ligne, ParNom) {
  // Columns are found by their label in the result, in whatever order they are asked for. The
  // alias replaces the name: x is reachable as titre, and no longer as x.
  auto st = rangee("x AS titre, n, r IS NOT NULL AS illustre", 1);
  auto titre = lire_colonne<std::string>(st, "titre");
  auto n = lire_colonne<std::int64_t>(st, "n");
  auto illustre = lire_colonne<bool>(st, "illustre");
  ASSERT_TRUE(titre && n && illustre);
  EXPECT_EQ(*titre, "été");
  EXPECT_EQ(*n, 7);
  EXPECT_TRUE(*illustre);

  auto absente = lire_colonne<std::string>(st, "x");
  ASSERT_FALSE(absente);
  EXPECT_NE(absente.error().texte.find("« x » absente"), std::string::npos) << absente.error().texte;
  auto mauvais_type = lire_colonne<std::int64_t>(st, "titre");
  ASSERT_FALSE(mauvais_type);
  EXPECT_NE(mauvais_type.error().texte.find("« titre »"), std::string::npos);
}

}  // namespace
}  // namespace zarn
