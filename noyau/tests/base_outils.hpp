#pragma once
// Helpers of the database tests: real files in a private directory, databases stopped at a
// given version to build fixtures for the data moves.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kit_test/repertoire.hpp"
#include "noyau/base/base.hpp"
#include "noyau/base/migrations.hpp"

namespace zarn::test {

inline std::unique_ptr<Connexion> connexion_ouverte(const std::filesystem::path& fichier) {
  auto c = ouvrir_connexion(fichier);
  if (!c) throw std::runtime_error(debug_erreur(c.error()));
  return std::move(*c);
}

// A database migrated to exactly `version` (0 leaves it empty).
inline std::unique_ptr<Connexion> base_en_version(const std::filesystem::path& fichier, int version) {
  auto c = connexion_ouverte(fichier);
  auto r = executer_migrations(*c, std::span(liste_migrations()).first(static_cast<std::size_t>(version)));
  if (!r) throw std::runtime_error(debug_erreur(r.error()));
  return c;
}

inline void migrer_jusqua(Connexion& c, int version) {
  auto r = executer_migrations(c, std::span(liste_migrations()).first(static_cast<std::size_t>(version)));
  if (!r) throw std::runtime_error(debug_erreur(r.error()));
}

inline void migrer_tout(Connexion& c) {
  auto r = migrer(c);
  if (!r) throw std::runtime_error(debug_erreur(r.error()));
}

inline std::int64_t entier(Connexion& c, const std::string& sql) {
  SQLite::Statement st(c, sql);
  if (!st.executeStep()) throw std::runtime_error("aucune ligne : " + sql);
  return st.getColumn(0).getInt64();
}

inline std::string texte(Connexion& c, const std::string& sql) {
  SQLite::Statement st(c, sql);
  if (!st.executeStep()) throw std::runtime_error("aucune ligne : " + sql);
  return st.getColumn(0).isNull() ? std::string("<NULL>") : st.getColumn(0).getString();
}

inline std::vector<std::string> colonne(Connexion& c, const std::string& sql) {
  SQLite::Statement st(c, sql);
  std::vector<std::string> v;
  while (st.executeStep()) v.push_back(st.getColumn(0).isNull() ? std::string("<NULL>") : st.getColumn(0).getString());
  return v;
}

// Runs a statement and returns SQLite's message, or "" when it succeeded.
inline std::string refus(Connexion& c, const std::string& sql) {
  try {
    c.exec(sql);
    return "";
  } catch (const SQLite::Exception& e) {
    return e.what();
  }
}

}  // namespace zarn::test
