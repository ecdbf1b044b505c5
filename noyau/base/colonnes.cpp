/*
 * Reads SQLite columns strictly: the stored type is checked before the value, and a mismatch
 * becomes an error naming the column. The nullable, narrower and copying readers build on the
 * integer and text ones, so they share those checks.
 */
#include "noyau/base/colonnes.hpp"

#include <limits>

#include <sqlite3.h>

#include "types/utf8.hpp"

namespace zarn {

namespace {

Erreur type_inattendu(const SQLite::Column& colonne, std::string_view attendu) {
  return Erreur::base("colonne « " + std::string(colonne.getName()) + " » : " + std::string(attendu) + " attendu",
                      SQLITE_MISMATCH);
}

}  // namespace

Resultat<std::int64_t> entier_colonne(const SQLite::Column& colonne) {
  // Without this check SQLite would convert silently, reading the text "abc" as 0.
  if (colonne.getType() != SQLite::INTEGER) return Echec(type_inattendu(colonne, "entier"));
  return colonne.getInt64();
}

Resultat<std::optional<std::int64_t>> entier_ou_nul_colonne(const SQLite::Column& colonne) {
  // Only NULL gives an empty optional; a wrong type is still an error.
  if (colonne.isNull()) return std::optional<std::int64_t>{};
  return entier_colonne(colonne);
}

Resultat<int> entier_court_colonne(const SQLite::Column& colonne) {
  const auto n = TRY(entier_colonne(colonne));
  // 3000000000 is refused here; the cast would change its value.
  if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
    return Echec(type_inattendu(colonne, "entier sur 32 bits"));
  return static_cast<int>(n);
}

Resultat<bool> booleen_colonne(const SQLite::Column& colonne) {
  return entier_colonne(colonne).map([](std::int64_t n) { return n != 0; });
}

Resultat<double> reel_colonne(const SQLite::Column& colonne) {
  const int type = colonne.getType();
  // Integers are accepted too: a stored 3 reads as 3.0.
  if (type != SQLite::FLOAT && type != SQLite::INTEGER) return Echec(type_inattendu(colonne, "réel"));
  return colonne.getDouble();
}

Resultat<std::string> blob_colonne(const SQLite::Column& colonne) {
  if (colonne.getType() != SQLite::BLOB) return Echec(type_inattendu(colonne, "blob"));
  // Pointer first, then size, as SQLite asks.
  const auto* octets = static_cast<const char*>(colonne.getBlob());
  const auto taille = static_cast<std::size_t>(colonne.getBytes());
  // SQLite returns a null pointer for an empty blob, so no string is built from it.
  if (taille == 0) return std::string();
  return std::string(octets, taille);
}

// The view points into SQLite's memory: it must be used before the statement is stepped, reset or
// destroyed. texte_colonne gives a copy that outlives it.
Resultat<std::string_view> vue_texte_colonne(const SQLite::Column& colonne) {
  if (colonne.getType() != SQLite::TEXT) return Echec(type_inattendu(colonne, "texte"));
  // Pointer first, then size, as SQLite asks.
  const char* texte = colonne.getText();
  const auto taille = static_cast<std::size_t>(colonne.getBytes());
  std::string_view vue(texte, taille);
  if (utf8::premier_octet_invalide(vue) != std::string_view::npos)
    return Echec(
        Erreur::base("colonne « " + std::string(colonne.getName()) + " » : texte UTF-8 invalide", SQLITE_MISMATCH));
  return vue;
}

Resultat<std::string> texte_colonne(const SQLite::Column& colonne) {
  return vue_texte_colonne(colonne).map([](std::string_view v) { return std::string(v); });
}

Resultat<std::optional<std::string>> texte_ou_nul_colonne(const SQLite::Column& colonne) {
  if (colonne.isNull()) return std::optional<std::string>{};
  return texte_colonne(colonne).map([](std::string t) { return std::optional<std::string>(std::move(t)); });
}

}  // namespace zarn
