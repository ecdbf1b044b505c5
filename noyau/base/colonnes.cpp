#include "noyau/base/colonnes.hpp"

#include <sqlite3.h>

#include "types/utf8.hpp"

namespace zarn {

namespace {

Erreur type_inattendu(const SQLite::Column& colonne, std::string_view attendu) {
  return Erreur::base("colonne « " + std::string(colonne.getName()) + " » : " + std::string(attendu) + " attendu",
                      SQLITE_MISMATCH);
}

}  // namespace

Resultat<std::int64_t> entier_colonne(const SQLite::Column& colonne) {
  if (colonne.getType() != SQLite::INTEGER) return Echec(type_inattendu(colonne, "entier"));
  return colonne.getInt64();
}

Resultat<std::optional<std::int64_t>> entier_ou_nul_colonne(const SQLite::Column& colonne) {
  if (colonne.isNull()) return std::optional<std::int64_t>{};
  return entier_colonne(colonne);
}

Resultat<std::string_view> vue_texte_colonne(const SQLite::Column& colonne) {
  if (colonne.getType() != SQLite::TEXT) return Echec(type_inattendu(colonne, "texte"));
  // Pointer first, then size, as SQLite asks.
  const char* texte = colonne.getText();
  const auto taille = static_cast<std::size_t>(colonne.getBytes());
  std::string_view vue(texte, taille);
  if (utf8::premier_octet_invalide(vue) != std::string_view::npos)
    return Echec(
        Erreur::base("colonne « " + std::string(colonne.getName()) + " » : texte UTF-8 invalide", SQLITE_MISMATCH));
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
