/*
 * Sorts a JSON value into one tagged view; text and unmatched values stay in the caller's JSON,
 * which must outlive the view unchanged.
 */
#include "noyau/synchro/vue_valeur.hpp"

namespace zarn::synchro {

VueValeur vue_valeur(const json::Json& json) {
  using G = VueValeur::Genre;
  VueValeur v;
  if (json.is_null()) {
    v.genre = G::Nul;
  } else if (json.is_boolean()) {
    v.genre = G::Booleen;
    v.entier = json.get<bool>() ? 1 : 0;
  } else if (json.is_number_unsigned()) {
    // Tested before is_number_integer, which also accepts unsigned values: 2^63 would not fit in
    // `entier`.
    v.genre = G::NonSigne;
    v.non_signe = json.get<std::uint64_t>();
  } else if (json.is_number_integer()) {
    v.genre = G::Entier;
    v.entier = json.get<std::int64_t>();
  } else if (json.is_number()) {
    v.genre = G::Reel;
    v.reel = json.get<double>();
  } else if (json.is_string()) {
    v.genre = G::Texte;
    v.texte = json.get_ref<const std::string&>();
  } else if (json.is_object() && json.size() == 1 && json.begin().value().is_string() &&
             (json.begin().key() == "ref" || json.begin().key() == "b64")) {
    v.genre = json.begin().key() == "ref" ? G::Reference : G::Image;
    // An Image's text is still base64 here, so `octets` stays false.
    v.texte = json.begin().value().get_ref<const std::string&>();
  } else {
    // Arrays land here, and objects such as {"ref": 5} or {"ref": "x", "b64": "y"}.
    v.genre = G::Autre;
    v.autre = &json;
  }
  return v;
}

}  // namespace zarn::synchro
