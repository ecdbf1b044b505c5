#pragma once
// Reading a request record field by field, as the body readers of the routes need it: required
// and optional keys, texts that must be texts, integers that must fit their field's type (a
// fraction is never an integer), keyed values that must be one of their keys. Keys the record
// does not have are ignored. The first refusal is kept, worded in French, and the record is
// given only when every field read. A key given twice (a body read with Doublons::Marquer) is
// refused where the record reads it, and skipped like any other key where it does not.
#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "types/enumerations.hpp"
#include "types/json.hpp"

namespace zarn::json {

// A record may also come as the array of its values in declaration order: that array as the
// object of those names (values missing at the end are absent members); any other value as it
// is. More values than names are refused.
tl::expected<Json, std::string> objet_ou_positions(const Json& valeur, std::initializer_list<std::string_view> noms);

// The member of an object for a reader of its own: none when the key is absent, and the refusal
// of a key given twice (its marker, Doublons::Marquer).
tl::expected<const Json*, std::string> membre(const Json& objet, std::string_view cle);

// "« vers » n'est pas une valeur connue (attendu : `fiche`, `reserve`)": the accepted keys in
// their declaration order.
std::string refus_valeur_inconnue(std::string_view nom, std::span<const std::string_view> cles);

class Champs {
 public:
  explicit Champs(const Json& valeur);
  // A record that may also come as a JSON array of its values in field order (`ordre` names the
  // fields); values missing at the end count as absent keys, and more values than fields are
  // refused.
  Champs(const Json& valeur, std::initializer_list<std::string_view> ordre);

  // Required text.
  std::string texte(std::string_view cle);
  // Text, the default when the key is absent (null is refused: it is not a text).
  std::string texte_ou(std::string_view cle, std::string defaut = {});

  // true or false, the default when the key is absent (null is refused).
  bool booleen_ou(std::string_view cle, bool defaut);

  // Required integer within the range of E.
  template <std::integral E>
  E entier(std::string_view cle) {
    return entier_de<E>(cle, valeur(cle, true)).value_or(E{});
  }
  // Integer, the default when the key is absent.
  template <std::integral E>
  E entier_ou(std::string_view cle, E defaut) {
    const Json* v = valeur(cle, false);
    return v ? entier_de<E>(cle, v).value_or(defaut) : defaut;
  }
  // Integer, nothing when the key is absent or null.
  template <std::integral E>
  std::optional<E> entier_optionnel(std::string_view cle) {
    const Json* v = valeur(cle, false);
    if (!v || v->is_null()) return std::nullopt;
    return entier_de<E>(cle, v);
  }

  // Required keyed value, written as one of its keys exactly.
  template <EnumerationCles E>
  E cle_de(std::string_view nom) {
    const Json* v = valeur(nom, true);
    if (!v) return E{};
    if (v->is_string())
      if (auto e = valeur_de_cle<E>(v->get_ref<const std::string&>())) return *e;
    refuser(refus_valeur_inconnue(nom, TableCles<E>::cles));
    return E{};
  }

  // Keyed value, the default when the key is absent (null is refused).
  template <EnumerationCles E>
  E cle_de_ou(std::string_view nom, E defaut) {
    if (!valeur(nom, false)) return defaut;
    return cle_de<E>(nom);
  }

  // The value as given, for a field read by a reader of its own; null when the key is absent.
  const Json* brut(std::string_view cle) { return valeur(cle, false); }

  // Required object, handed to a reader of its own; its refusal becomes this record's.
  const Json* objet(std::string_view cle);
  // Required value of any kind, for a reader of its own; nothing when missing (refused).
  const Json* requis(std::string_view cle) { return valeur(cle, true); }
  // Any value, null when the key is absent: for fields whose absence, null and value each mean
  // something the record's own reader decides.
  const Json* facultatif(std::string_view cle) { return valeur(cle, false); }

  // The record when every field read, else the first refusal.
  template <class T>
  tl::expected<T, std::string> fin(T&& record) {
    if (refus_) return tl::unexpected(std::move(*refus_));
    return std::forward<T>(record);
  }
  void refuser(std::string raison);

 private:
  const Json* valeur(std::string_view cle, bool requis);
  // Signed and unsigned bounds of E, as 64-bit values.
  template <std::integral E>
  std::optional<E> entier_de(std::string_view cle, const Json* v) {
    if (!v) return std::nullopt;
    if (v->is_number_unsigned()) {
      const auto u = v->get<std::uint64_t>();
      if (u <= static_cast<std::uint64_t>(std::numeric_limits<E>::max())) return static_cast<E>(u);
    } else if (v->is_number_integer()) {
      const auto s = v->get<std::int64_t>();
      if constexpr (std::is_signed_v<E>) {
        if (s >= std::numeric_limits<E>::min() && s <= std::numeric_limits<E>::max()) return static_cast<E>(s);
      } else {
        if (s >= 0 && static_cast<std::uint64_t>(s) <= std::numeric_limits<E>::max()) return static_cast<E>(s);
      }
    }
    refuser_entier(cle, std::to_string(std::numeric_limits<E>::min()), std::to_string(std::numeric_limits<E>::max()));
    return std::nullopt;
  }
  void refuser_entier(std::string_view cle, const std::string& min, const std::string& max);

  Json depuis_liste_;  // the array form, keyed by field
  const Json& objet_;
  std::optional<std::string> refus_;
};

}  // namespace zarn::json
