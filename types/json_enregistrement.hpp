#pragma once
// A record's one JSON mapping, from which both written forms come. Beside the record:
//
//   void champs_json(EcrivainJson& e, const Place& p);   // in the header
//   void champs_json(EcrivainJson& e, const Place& p) {  // in the .cpp
//     e("niveau", p.niveau);
//     e("id", p.id);
//   }
//
// calls e(key, value) for each key in the reply's order (a key may be left out on a condition).
// The record then converts to json::JsonOrdonne (to_json, for replies built as a value) and is
// written in one pass by ecrire_json (types/json_direct.hpp), byte for byte the same. A keyed
// enumeration is written as its key, an empty optional as null, a list as an array; a field's
// own type needs both forms too. Both are found by argument lookup: a record in a namespace
// below zarn brings them in with `using zarn::to_json; using zarn::ecrire_json;`.
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "types/enumerations.hpp"
#include "types/json.hpp"
#include "types/json_direct.hpp"

namespace zarn {

class EcrivainJson;
template <class R>
concept EnregistrementJson = std::is_class_v<R> && requires(EcrivainJson& e, const R& r) {
  champs_json(e, r);
};
template <EnregistrementJson R>
void ecrire_json(std::string& s, const R& r);

// A floating value in the writer's fixed number form.
inline void ecrire_json(std::string& s, double n) { json::ajouter_nombre(s, n); }
// A value already built (a stored document passed on as it is).
inline void ecrire_json(std::string& s, const json::JsonOrdonne& valeur) { s += json::ecrire(valeur); }

namespace detail {

template <class T>
struct EstOptionnel : std::false_type {};
template <class T>
struct EstOptionnel<std::optional<T>> : std::true_type {};
template <class T>
struct EstListe : std::false_type {};
template <class T, class A>
struct EstListe<std::vector<T, A>> : std::true_type {};

template <class T>
json::JsonOrdonne valeur_ordonnee(const T& valeur) {
  if constexpr (EnumerationCles<T>) {
    return std::string(cle(valeur));
  } else if constexpr (EstOptionnel<T>::value) {
    if (!valeur) return nullptr;
    return valeur_ordonnee(*valeur);
  } else if constexpr (EstListe<T>::value) {
    auto liste = json::JsonOrdonne::array();
    for (const auto& v : valeur) liste.push_back(valeur_ordonnee(v));
    return liste;
  } else if constexpr (std::is_constructible_v<json::JsonOrdonne, const T&>) {
    return json::JsonOrdonne(valeur);
  } else {
    // A value that has only its one-pass writer (not an object, say): read back from it.
    std::string texte;
    ecrire_json(texte, valeur);
    return *json::lire_ordonne(texte);
  }
}

}  // namespace detail

// Takes a record's fields into a string (keys with their punctuation) or onto an ordered object.
class EcrivainJson {
 public:
  explicit EcrivainJson(std::string& texte) : texte_(&texte) {}
  explicit EcrivainJson(json::JsonOrdonne& valeur) : valeur_(&valeur) { valeur = json::JsonOrdonne::object(); }

  template <class T>
  void operator()(std::string_view cle, const T& valeur) {
    if (texte_) {
      *texte_ += premier_ ? "{\"" : ",\"";
      premier_ = false;
      *texte_ += cle;  // keys are plain words, written as they stand
      *texte_ += "\":";
      ecrire_json(*texte_, valeur);
    } else {
      (*valeur_)[std::string(cle)] = detail::valeur_ordonnee(valeur);
    }
  }

  // Closes the object written into a string.
  void fermer() {
    if (texte_) *texte_ += premier_ ? "{}" : "}";
  }

 private:
  std::string* texte_ = nullptr;
  json::JsonOrdonne* valeur_ = nullptr;
  bool premier_ = true;
};

template <EnregistrementJson R>
void ecrire_json(std::string& s, const R& r) {
  EcrivainJson e(s);
  champs_json(e, r);
  e.fermer();
}

template <EnregistrementJson R>
void to_json(json::JsonOrdonne& j, const R& r) {
  EcrivainJson e(j);
  champs_json(e, r);
}

}  // namespace zarn
