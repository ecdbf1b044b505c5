#pragma once
// The one JSON layer: strict reading (duplicate keys refused, or the last one kept where a
// reader asks for it), fixed key order through ordered_json, and one writer whose numbers
// are always in plain notation within the usual range (0.00001, 1000000000000000.0).
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>
#include <tl/expected.hpp>

namespace zarn::json {

using Json = nlohmann::json;
using JsonOrdonne = nlohmann::ordered_json;

enum class Doublons { Refuser, GarderDernier };

// The error text says what is wrong and where (byte offset), in French.
tl::expected<Json, std::string> lire(std::string_view texte, Doublons doublons = Doublons::Refuser);
tl::expected<JsonOrdonne, std::string> lire_ordonne(std::string_view texte, Doublons doublons = Doublons::Refuser);

// Compact, no spaces, UTF-8 kept as is, numbers in the fixed form.
std::string ecrire(const Json& valeur);
std::string ecrire(const JsonOrdonne& valeur);
// The fixed number form of one floating value.
std::string ecrire_nombre(double valeur);

}  // namespace zarn::json
