#pragma once
// A row read as typed values, either the whole SELECT list at once (a tuple whose types follow
// the list, in order and in number) or one column by its name. A value of another type than the
// one asked for, a NULL where no optional is asked for, a text that is not UTF-8, a SELECT list
// of another length or a name it does not hold is Erreur::Base, as for a statement that fails:
// a column added to or moved in a SELECT fails where the row is read instead of shifting the
// others.
//
//   auto& st = c.preparer(SQL_LISTE);
//   const RemiseAZero raz(st);  // reset however the reading ends (connexion.hpp)
//   while (st.executeStep()) {
//     auto [id, nom, note] = TRY(lire_ligne<std::int64_t, std::string, std::optional<std::string>>(st));
//     ...
//   }
//   const auto rang = TRY(lire_colonne<std::int64_t>(st, "rang"));
//
// The tables are STRICT, so a column's type is known: INTEGER reads as std::int64_t (or int, or
// bool for a 0/1 flag), TEXT as std::string (or std::string_view, valid until the statement steps
// again), REAL as double (an integer too, for expressions such as sums), BLOB as OctetsBlob.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>

#include "noyau/base/colonnes.hpp"
#include "noyau/erreur.hpp"
#include "types/essai.hpp"

namespace zarn {

// A BLOB column's bytes.
struct OctetsBlob {
  std::string octets;
};

// The two nullable columns most rows hold.
using EntierNul = std::optional<std::int64_t>;
using TexteNul = std::optional<std::string>;

// How one column reads as a T; specialised for each type a row may hold.
template <class T>
struct LectureColonne;

template <>
struct LectureColonne<std::int64_t> {
  static Resultat<std::int64_t> lire(const SQLite::Column& c) { return entier_colonne(c); }
};
template <>
struct LectureColonne<int> {
  static Resultat<int> lire(const SQLite::Column& c) { return entier_court_colonne(c); }
};
template <>
struct LectureColonne<bool> {
  static Resultat<bool> lire(const SQLite::Column& c) { return booleen_colonne(c); }
};
template <>
struct LectureColonne<double> {
  static Resultat<double> lire(const SQLite::Column& c) { return reel_colonne(c); }
};
template <>
struct LectureColonne<std::string> {
  static Resultat<std::string> lire(const SQLite::Column& c) { return texte_colonne(c); }
};
template <>
struct LectureColonne<std::string_view> {
  static Resultat<std::string_view> lire(const SQLite::Column& c) { return vue_texte_colonne(c); }
};
template <>
struct LectureColonne<OctetsBlob> {
  static Resultat<OctetsBlob> lire(const SQLite::Column& c) {
    return blob_colonne(c).map([](std::string o) { return OctetsBlob{std::move(o)}; });
  }
};
template <class T>
struct LectureColonne<std::optional<T>> {
  static Resultat<std::optional<T>> lire(const SQLite::Column& c) {
    if (c.isNull()) return std::optional<T>{};
    return LectureColonne<T>::lire(c).map([](T v) { return std::optional<T>(std::move(v)); });
  }
};

// Erreur::Base unless the statement's SELECT list holds that many columns.
Resultat<void> verifier_largeur_ligne(const SQLite::Statement& st, std::size_t attendues);
// Erreur::Base unless the SELECT list holds that many columns from premier on.
Resultat<void> verifier_fragment_ligne(const SQLite::Statement& st, int premier, std::size_t nombre);
// The rank of the named column in the SELECT list (its alias, or the column's own name);
// Erreur::Base when there is none.
Resultat<int> rang_colonne(const SQLite::Statement& st, std::string_view nom);

namespace detail {

template <class... T, std::size_t... I>
Resultat<std::tuple<T...>> lire_ligne_rangs(const SQLite::Statement& st, int premier, std::index_sequence<I...>) {
  std::tuple<T...> valeurs;
  std::optional<Erreur> erreur;
  const auto une = [&]<std::size_t R>(std::integral_constant<std::size_t, R>) {
    using Type = std::tuple_element_t<R, std::tuple<T...>>;
    auto lu = LectureColonne<Type>::lire(st.getColumn(premier + static_cast<int>(R)));
    if (!lu) {
      erreur = std::move(lu).error();
      return false;
    }
    std::get<R>(valeurs) = std::move(*lu);
    return true;
  };
  (une(std::integral_constant<std::size_t, I>{}) && ...);
  if (erreur) return Echec(std::move(*erreur));
  return valeurs;
}

}  // namespace detail

// The current row, its SELECT list read in order as T...
template <class... T>
Resultat<std::tuple<T...>> lire_ligne(const SQLite::Statement& st) {
  TRY(verifier_largeur_ligne(st, sizeof...(T)));
  return detail::lire_ligne_rangs<T...>(st, 0, std::index_sequence_for<T...>{});
}

// Columns premier, premier + 1... of the current row as T...: a run of the SELECT list that
// several statements share (a macro of constant text), read where it stands in each.
template <class... T>
Resultat<std::tuple<T...>> lire_fragment(const SQLite::Statement& st, int premier) {
  TRY(verifier_fragment_ligne(st, premier, sizeof...(T)));
  return detail::lire_ligne_rangs<T...>(st, premier, std::index_sequence_for<T...>{});
}

// The current row's one column.
template <class T>
Resultat<T> lire_ligne_seule(const SQLite::Statement& st) {
  TRY(verifier_largeur_ligne(st, 1));
  return LectureColonne<T>::lire(st.getColumn(0));
}

// One column of the current row, by name.
template <class T>
Resultat<T> lire_colonne(const SQLite::Statement& st, std::string_view nom) {
  const int rang = TRY(rang_colonne(st, nom));
  return LectureColonne<T>::lire(st.getColumn(rang));
}

}  // namespace zarn
