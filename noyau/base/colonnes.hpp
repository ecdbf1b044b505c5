#pragma once
// Column readers for loaders that must fail on a value of another type than the column's, or on
// a text that is not UTF-8, where SQLiteCpp's getters would convert silently. The failure is
// Erreur::Base, as for a statement that fails.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <SQLiteCpp/Column.h>

#include "noyau/erreur.hpp"

namespace zarn {

Resultat<std::int64_t> entier_colonne(const SQLite::Column& colonne);
Resultat<std::optional<std::int64_t>> entier_ou_nul_colonne(const SQLite::Column& colonne);
// An INTEGER within int's range.
Resultat<int> entier_court_colonne(const SQLite::Column& colonne);
// An INTEGER flag: true unless 0.
Resultat<bool> booleen_colonne(const SQLite::Column& colonne);
// A REAL, or an INTEGER (what a sum or a literal gives) as a double.
Resultat<double> reel_colonne(const SQLite::Column& colonne);
// A BLOB's bytes.
Resultat<std::string> blob_colonne(const SQLite::Column& colonne);
// A view into the row's text, valid until the statement steps again.
Resultat<std::string_view> vue_texte_colonne(const SQLite::Column& colonne);
Resultat<std::string> texte_colonne(const SQLite::Column& colonne);
Resultat<std::optional<std::string>> texte_ou_nul_colonne(const SQLite::Column& colonne);

}  // namespace zarn
