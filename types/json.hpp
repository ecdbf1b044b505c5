#pragma once
// The one JSON layer: strict reading (duplicate keys refused, kept last or marked where a
// reader asks for it), fixed key order through ordered_json, and one writer whose numbers
// are always in plain notation within the usual range (0.00001, 1000000000000000.0).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>
#include <tl/expected.hpp>

// Records map their optional fields as the value or null.
namespace nlohmann {
template <class T>
struct adl_serializer<std::optional<T>> {
  template <class J>
  static void to_json(J& j, const std::optional<T>& o) {
    if (o)
      j = *o;
    else
      j = nullptr;
  }
  template <class J>
  static void from_json(const J& j, std::optional<T>& o) {
    if (j.is_null())
      o.reset();
    else
      o = j.template get<T>();
  }
};
}  // namespace nlohmann

namespace zarn::json {

using Json = nlohmann::json;
using JsonOrdonne = nlohmann::ordered_json;

// GarderTous: an ordered document keeps every occurrence of a key, in order, so that a record
// reader can refuse its own keys given twice while skipping the others; an unordered document
// keeps the last.
// Marquer: the key holds a marker (en_double) instead of any of its values, so that a reader
// that reads the key refuses it as given twice, and one that does not know the key skips it
// like any other. Request bodies are read so.
enum class Doublons { Refuser, GarderDernier, GarderTous, Marquer };

// The value of a key given twice in a document read with Doublons::Marquer. It is no JSON
// type: a reader that checks types refuses it, and it is written as null.
inline bool en_double(const nlohmann::json& valeur) { return valeur.is_discarded(); }
inline bool en_double(const nlohmann::ordered_json& valeur) { return valeur.is_discarded(); }

// Deeper documents are refused: every walk over a value (copy, comparison, writing) recurses.
inline constexpr std::size_t PROFONDEUR_MAX = 1000;

// Why a text did not read. Record readers that word their own refusals ("duplicate field …")
// take the kind, the key and the place from here.
struct ErreurLecture {
  enum class Genre {
    Syntaxe,     // not JSON (an empty text included)
    Utf8,        // bytes that are not valid UTF-8
    Doublon,     // a key given twice in one object
    Suite,       // something other than white space after the document
    Nombre,      // a number beyond the range of a 64-bit float
    Profondeur,  // nested deeper than PROFONDEUR_MAX
  };
  Genre genre = Genre::Syntaxe;
  std::size_t octet = 0;  // offset of the byte where reading stopped
  std::string chemin;     // JSON pointer of the innermost open object or array ("" at the top)
  std::string cle;        // Doublon: the key given twice
  std::string message;    // in French, names what and where
};

// The error text says what is wrong and where (byte offset), in French.
tl::expected<Json, std::string> lire(std::string_view texte, Doublons doublons = Doublons::Refuser);
tl::expected<JsonOrdonne, std::string> lire_ordonne(std::string_view texte, Doublons doublons = Doublons::Refuser);
tl::expected<Json, ErreurLecture> lire_detail(std::string_view texte, Doublons doublons = Doublons::Refuser);
tl::expected<JsonOrdonne, ErreurLecture> lire_ordonne_detail(std::string_view texte,
                                                             Doublons doublons = Doublons::Refuser);

// Where a text stops being one JSON value under the rules of `lire` (keys given twice aside):
// nothing when it is one, else the offset of the byte where reading stopped. Nothing is built
// and the text is read only up to that byte, so a search that tries many spans of one text
// pays for what it reads, not for the length of each span.
std::optional<std::size_t> arret_lecture(std::string_view texte);

// Where some objects keep the last value of a key given twice (a text map inside a record)
// and the others refuse it: the rule gets the JSON pointer of the object ("" at the top, e.g.
// "/fiches/2/champs") and is asked only when a duplicate occurs.
using RegleDoublons = std::function<Doublons(std::string_view chemin)>;
// The rule of request bodies: every key given twice is marked.
inline Doublons marquer_doublons(std::string_view) { return Doublons::Marquer; }
tl::expected<Json, ErreurLecture> lire_detail(std::string_view texte, const RegleDoublons& regle);
tl::expected<JsonOrdonne, ErreurLecture> lire_ordonne_detail(std::string_view texte, const RegleDoublons& regle);

// The value as a signed 64-bit integer: a JSON integer within that range, nothing for any other
// value (a fraction or an exponent, a text, null, an integer beyond the range).
std::optional<std::int64_t> entier_signe(const Json& valeur);

// Compact, no spaces, UTF-8 kept as is, numbers in the fixed form. Only the quotation mark,
// the backslash and control characters are escaped; bytes that are not UTF-8 become U+FFFD.
// Writing cannot fail.
std::string ecrire(const Json& valeur);
std::string ecrire(const JsonOrdonne& valeur);
// The fixed number form of one floating value: shortest digits that read back the same;
// plain notation with at least one decimal when the exponent of the first significant digit
// is within -5..15 (1000.0, 0.00001, -0.0), else 1e-7 / 2.5e+16; not finite gives null.
std::string ecrire_nombre(double valeur);
// Appends ecrire_nombre's form, for replies written in one pass.
void ajouter_nombre(std::string& sortie, double valeur);
// The same rule for a 32-bit float (shortest digits that read back as the same float).
std::string ecrire_nombre_f32(float valeur);
// A JSON string literal (quotes included) by the writer's escape rule.
std::string ecrire_texte(std::string_view texte);

// True when the text is written as itself between the quotes: valid UTF-8 without quotation
// mark, backslash or control character.
bool sans_echappement(std::string_view texte);

// Appends ecrire_texte's literal, for replies written in one pass (types/json_direct.hpp).
void ajouter_texte(std::string& sortie, std::string_view texte);

}  // namespace zarn::json
