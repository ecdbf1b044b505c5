/*
 * Gives sync tests a migrated database on disk with one manga row, short queries over it, and
 * fixture bytes written as hexadecimal. The query helpers dereference the connection that SetUp
 * opens, so a fixture overriding SetUp must call this one first. Finding a row's last change goes
 * from table and rowid to its uuid, then filters the journal by that uuid. Failures throw, because
 * gtest's ASSERT macros cannot be used in a function that returns a value.
 */
#pragma once
// Small helpers of the sync engine's tests.
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "noyau/synchro/changement.hpp"
#include "noyau/tests/base_outils.hpp"

namespace zarn::synchro::test {

using zarn::test::colonne;
using zarn::test::entier;
using zarn::test::RepertoireTemporaire;
using zarn::test::texte;

// A database migrated to the current version in a private directory, with one manga.
struct BaseSynchro : ::testing::Test {
  // Declared before the connection, so destroyed after it: the database closes before the
  // directory object goes.
  RepertoireTemporaire rep;
  std::unique_ptr<Connexion> c;
  void SetUp() override {
    c = zarn::test::base_en_version(rep.chemin() / "zarn.sqlite", VERSION_SCHEMA);
    c->exec("INSERT INTO manga (id, titre) VALUES (1, 'Kaze')");
  }
  std::int64_t n(const std::string& sql) { return entier(*c, sql); }
  std::string t(const std::string& sql) { return texte(*c, sql); }
  std::string uuid(const std::string& table, std::int64_t rowid) {
    return t("SELECT uuid FROM synchro_ligne WHERE table_nom = '" + table +
             "' AND rowid_local = " + std::to_string(rowid));
  }
  // The journal's changes in seq order.
  std::vector<Changement> journal(const std::string& condition = "1") {
    std::vector<Changement> v;
    for (const auto& contenu :
         colonne(*c, "SELECT contenu FROM synchro_journal WHERE " + condition + " ORDER BY seq")) {
      auto ch = lire_changement(contenu);
      if (!ch) throw std::runtime_error(ch.error().texte);
      v.push_back(std::move(*ch));
    }
    return v;
  }
  // The last journalled change of one row.
  Changement dernier(const std::string& table, std::int64_t rowid) {
    const auto u = uuid(table, rowid);
    auto v = journal("uuid = '" + u + "'");
    if (v.empty()) throw std::runtime_error("rien au journal pour " + table);
    return v.back();
  }
};

// Bytes from hexadecimal digits (a test's own fixtures only).
inline std::string octets_hexa(std::string_view hexa) {
  // Without this, "ABC" would pass as AB then 0C, since substr returns the single digit left.
  if (hexa.size() % 2 != 0) throw std::invalid_argument("hexadécimal impair");
  std::string octets;
  for (std::size_t i = 0; i < hexa.size(); i += 2)
    octets += static_cast<char>(std::stoi(std::string(hexa.substr(i, 2)), nullptr, 16));
  return octets;
}

// The array type's own size() sets the length required: 32 bytes take exactly 64 digits.
template <class Tableau>
Tableau tableau_hexa(std::string_view hexa) {
  const std::string octets = octets_hexa(hexa);
  Tableau t{};
  if (octets.size() != t.size()) throw std::invalid_argument("longueur inattendue");
  for (std::size_t i = 0; i < t.size(); ++i) t[i] = static_cast<unsigned char>(octets[i]);
  return t;
}

}  // namespace zarn::synchro::test
