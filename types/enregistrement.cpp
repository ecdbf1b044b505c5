/*
 * Checks that a JSON value has the type a field needs, copies it out, and words the refusal when
 * it does not. The string and boolean readers test the type before they write, so a refused value
 * leaves the destination as it was. Their refusals go through refus_type, which names the value
 * with decrire_valeur. The enumeration helpers return the key text that the header's templates
 * match against a key table.
 */
#include "types/enregistrement.hpp"

#include "types/texte.hpp"

namespace zarn::json {

std::string decrire_valeur(const JsonOrdonne& valeur) {
  switch (valeur.type()) {
    case JsonOrdonne::value_t::null: return "null";
    case JsonOrdonne::value_t::boolean: return std::string("boolean `") + (valeur.get<bool>() ? "true" : "false") + "`";
    case JsonOrdonne::value_t::number_integer: return "integer `" + std::to_string(valeur.get<std::int64_t>()) + "`";
    // Unsigned numbers have their own case because 18446744073709551615 read as a signed 64-bit
    // integer would be printed as -1.
    case JsonOrdonne::value_t::number_unsigned: return "integer `" + std::to_string(valeur.get<std::uint64_t>()) + "`";
    case JsonOrdonne::value_t::number_float: return "floating point `" + ecrire_nombre(valeur.get<double>()) + "`";
    case JsonOrdonne::value_t::string: return "string " + ecrire_texte(valeur.get_ref<const std::string&>());
    case JsonOrdonne::value_t::array: return "sequence";
    case JsonOrdonne::value_t::object: return "map";
    default: return "value";
  }
}

Lu refus_type(const JsonOrdonne& valeur, std::string_view attendu) {
  return tl::unexpected("invalid type: " + decrire_valeur(valeur) + ", expected " + std::string(attendu));
}

Lu lire_valeur(const JsonOrdonne& valeur, std::string& texte) {
  if (!valeur.is_string()) return refus_type(valeur, "a string");
  texte = valeur.get_ref<const std::string&>();
  return {};
}

Lu lire_valeur(const JsonOrdonne& valeur, bool& booleen) {
  if (!valeur.is_boolean()) return refus_type(valeur, "a boolean");
  booleen = valeur.get<bool>();
  return {};
}

namespace detail {

tl::expected<std::string_view, std::string> cle_enumeration(const JsonOrdonne& valeur, std::string_view nom) {
  // The view points into the string held by valeur, so valeur must outlive the result.
  if (valeur.is_string()) return std::string_view(valeur.get_ref<const std::string&>());
  if (valeur.is_object() && valeur.size() == 1) {
    const auto& unite = valeur.begin().value();
    // {"canon": null} and {"canon": {}} both give "canon"; {"canon": 3} is refused with the inner
    // value named.
    if (!unite.is_null() && !(unite.is_object() && unite.empty()))
      return tl::unexpected(refus_type(unite, "unit variant").error());
    return std::string_view(valeur.begin().key());
  }
  return tl::unexpected(refus_type(valeur, "enum " + std::string(nom)).error());
}

std::string refus_variante(std::string_view texte, std::span<const std::string_view> cles) {
  return "unknown variant `" + std::string(texte) + "`, expected one of `" + joindre(cles, "`, `") + "`";
}

}  // namespace detail

}  // namespace zarn::json
