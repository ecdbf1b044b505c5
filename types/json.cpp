/*
 * Hands reading and writing to nlohmann::json: an exception from parse comes back as the error
 * text of the expected value, and writing is dump in its default compact form.
 */
#include "types/json.hpp"

namespace zarn::json {

// Provisional: replaced by the strict SAX reader and fixed-form writer.
tl::expected<Json, std::string> lire(std::string_view texte, Doublons) {
  try {
    return Json::parse(texte);
  } catch (const std::exception& e) {
    return tl::unexpected(std::string(e.what()));
  }
}
tl::expected<JsonOrdonne, std::string> lire_ordonne(std::string_view texte, Doublons) {
  try {
    return JsonOrdonne::parse(texte);
  } catch (const std::exception& e) {
    return tl::unexpected(std::string(e.what()));
  }
}
std::string ecrire(const Json& v) { return v.dump(); }
std::string ecrire(const JsonOrdonne& v) { return v.dump(); }
// Wrapping the double in a Json gives it the same number format as ecrire.
std::string ecrire_nombre(double v) { return Json(v).dump(); }

}  // namespace zarn::json
