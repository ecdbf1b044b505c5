#pragma once
// Reading a record from a JSON value as our stored forms give it (the JSON texts of the power
// tables, and the power records that request bodies carry in the same form):
// - an object whose keys may come in any order: a key the record does not have is skipped with
//   its value, a key of the record given twice is refused, a required key missing is refused;
// - or an array of the values in field order: trailing fields that have a default may be left
//   out, more values than fields is refused.
// Values must have their JSON type: integers within the field's range (never a fraction), texts
// as strings (null is not a text), optional values as the value or null.
//
// Read the text with json::lire_ordonne(texte, Doublons::GarderTous) so that a repeated key
// reaches the record reader. Refusals are worded like the request extractors' ("missing field
// `nom`"). Other request bodies, read by key only, use json::Champs (types/json_champs.hpp).
// A record type plugs in by a function found by argument-dependent lookup:
//   json::Lu lire_valeur(const json::JsonOrdonne& valeur, MonRecord& record);
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "types/enumerations.hpp"
#include "types/essai.hpp"
#include "types/json.hpp"

namespace zarn::json {

using Lu = tl::expected<void, std::string>;

struct FormeEnregistrement {
  std::string_view nom;                      // the record's name, for refusals
  std::span<const std::string_view> champs;  // keys in declaration order (at most 64)
  std::uint64_t requis = 0;                  // bit i set: field i must be given
};

// "null", "integer `5`", "string \"x\"", "map"... as refusals name a value.
std::string decrire_valeur(const JsonOrdonne& valeur);
// "invalid type: <value>, expected <attendu>".
Lu refus_type(const JsonOrdonne& valeur, std::string_view attendu);

// lire_champ(rang, valeur) -> Lu reads the value of field `rang` into the record.
template <class F>
Lu lire_enregistrement(const JsonOrdonne& valeur, const FormeEnregistrement& forme, F&& lire_champ);

Lu lire_valeur(const JsonOrdonne& valeur, std::string& texte);
Lu lire_valeur(const JsonOrdonne& valeur, bool& booleen);

template <std::integral T>
requires(!std::same_as<T, bool>) constexpr std::string_view nom_entier() {
  if constexpr (std::is_signed_v<T>)
    return sizeof(T) == 8 ? "i64" : sizeof(T) == 4 ? "i32" : sizeof(T) == 2 ? "i16" : "i8";
  else
    return sizeof(T) == 8 ? "u64" : sizeof(T) == 4 ? "u32" : sizeof(T) == 2 ? "u16" : "u8";
}

template <std::integral T>
requires(!std::same_as<T, bool>) Lu lire_valeur(const JsonOrdonne& valeur, T& nombre) {
  const auto hors = [&] {
    return tl::unexpected("invalid value: " + decrire_valeur(valeur) + ", expected " + std::string(nom_entier<T>()));
  };
  if (valeur.is_number_unsigned()) {
    const auto n = valeur.get<std::uint64_t>();
    if (n > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return hors();
    nombre = static_cast<T>(n);
    return {};
  }
  if (valeur.is_number_integer()) {
    const auto n = valeur.get<std::int64_t>();
    if constexpr (std::is_unsigned_v<T>) {
      if (n < 0) return hors();
    } else {
      if (n < static_cast<std::int64_t>(std::numeric_limits<T>::min())) return hors();
    }
    if (n > 0 && static_cast<std::uint64_t>(n) > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
      return hors();
    nombre = static_cast<T>(n);
    return {};
  }
  return refus_type(valeur, nom_entier<T>());
}

template <class T>
Lu lire_valeur(const JsonOrdonne& valeur, std::optional<T>& option) {
  if (valeur.is_null()) {
    option.reset();
    return {};
  }
  T v{};
  TRY(lire_valeur(valeur, v));
  option = std::move(v);
  return {};
}

// An array whose elements lire_un(element, T&) reads.
template <class T, class F>
Lu lire_liste(const JsonOrdonne& valeur, std::vector<T>& liste, F&& lire_un) {
  if (!valeur.is_array()) return refus_type(valeur, "a sequence");
  std::vector<T> lus;
  lus.reserve(valeur.size());
  for (const auto& element : valeur) {
    T v{};
    TRY(lire_un(element, v));
    lus.push_back(std::move(v));
  }
  liste = std::move(lus);
  return {};
}

template <class T>
Lu lire_valeur(const JsonOrdonne& valeur, std::vector<T>& liste) {
  return lire_liste(valeur, liste, [](const JsonOrdonne& e, T& v) { return lire_valeur(e, v); });
}

namespace detail {
// The key of an enumeration value: a JSON string, or the single-key object {"key": null} or
// {"key": {}}.
tl::expected<std::string_view, std::string> cle_enumeration(const JsonOrdonne& valeur, std::string_view nom);
std::string refus_variante(std::string_view texte, std::span<const std::string_view> cles);
}  // namespace detail

// Exact keys only: any other text is refused, the refusal listing the keys in order.
template <EnumerationCles E>
Lu lire_cle_exacte(const JsonOrdonne& valeur, E& e) {
  auto texte = TRY(detail::cle_enumeration(valeur, TableCles<E>::nom));
  auto v = valeur_de_cle<E>(texte);
  if (!v) return tl::unexpected(detail::refus_variante(texte, TableCles<E>::cles));
  e = *v;
  return {};
}

// Lenient: a text that is none of the other keys is the last key (autre, flux, loi...).
template <EnumerationCles E>
Lu lire_cle_souple(const JsonOrdonne& valeur, E& e) {
  auto texte = TRY(detail::cle_enumeration(valeur, TableCles<E>::nom));
  e = valeur_de_cle<E>(texte).value_or(static_cast<E>(TableCles<E>::cles.size() - 1));
  return {};
}

// A text that must read as one record; the reason in the refusal.
template <class R>
tl::expected<R, std::string> lire_texte_en(std::string_view texte) {
  auto valeur = lire_ordonne(texte, Doublons::GarderTous);
  if (!valeur) return tl::unexpected(std::move(valeur.error()));
  R r{};
  TRY(lire_valeur(*valeur, r));
  return r;
}

template <class F>
Lu lire_enregistrement(const JsonOrdonne& valeur, const FormeEnregistrement& forme, F&& lire_champ) {
  const auto rang_de = [&](std::string_view cle) -> std::optional<std::size_t> {
    for (std::size_t i = 0; i < forme.champs.size(); ++i)
      if (forme.champs[i] == cle) return i;
    return std::nullopt;
  };
  const auto longueur = [&](std::size_t n) {
    return tl::unexpected("invalid length " + std::to_string(n) + ", expected struct " + std::string(forme.nom) +
                          " with " + std::to_string(forme.champs.size()) + " elements");
  };
  if (valeur.is_object()) {
    std::uint64_t vus = 0;
    for (auto it = valeur.begin(); it != valeur.end(); ++it) {
      const auto rang = rang_de(it.key());
      if (!rang) continue;
      const std::uint64_t bit = std::uint64_t{1} << *rang;
      if (vus & bit) return tl::unexpected("duplicate field `" + it.key() + "`");
      vus |= bit;
      TRY(lire_champ(*rang, it.value()));
    }
    for (std::size_t i = 0; i < forme.champs.size(); ++i) {
      if ((forme.requis >> i & 1) && !(vus >> i & 1))
        return tl::unexpected("missing field `" + std::string(forme.champs[i]) + "`");
    }
    return {};
  }
  if (valeur.is_array()) {
    if (valeur.size() > forme.champs.size()) return longueur(valeur.size());
    for (std::size_t i = 0; i < valeur.size(); ++i) TRY(lire_champ(i, valeur[i]));
    for (std::size_t i = valeur.size(); i < forme.champs.size(); ++i) {
      if (forme.requis >> i & 1) return longueur(valeur.size());
    }
    return {};
  }
  return refus_type(valeur, "struct " + std::string(forme.nom));
}

}  // namespace zarn::json
