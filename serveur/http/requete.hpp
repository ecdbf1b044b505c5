#pragma once
// What a handler sees of its request, and the extractors a routes file reads it with. Handlers
// run on the blocking pool, so everything they need (the interface language included) travels
// in this record rather than in thread state. Extractors give the value or the transport's
// plain-text refusal, so a handler reads them with TRY.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tl/expected.hpp>

#include "noyau/abandon.hpp"
#include "noyau/deversoir.hpp"
#include "serveur/http/methode.hpp"
#include "serveur/http/reponse.hpp"
#include "types/entetes.hpp"
#include "types/json.hpp"

namespace zarn::http {

class SortieMorcelee;

struct Requete {
  Methode methode = Methode::Get;
  std::string chemin;   // as received, without the query
  std::string requete;  // the raw query after "?", empty when none
  // Path parameters by name, percent-decoded.
  std::vector<std::pair<std::string, std::string>> parametres;
  // Headers in the order received; names as sent.
  Entetes entetes;
  std::string corps;
  // The interface language from x-zarn-langue ("fr" when missing or not readable text).
  std::string langue = "fr";
  // Raised when the client leaves before its answer; never absent for a handler run on the pool.
  std::shared_ptr<const Abandon> abandon = std::make_shared<Abandon>();
  // Where the connection takes a reply's body in pieces while the handler still writes it;
  // absent where only whole replies go (HEAD, handlers called without a server).
  std::shared_ptr<SortieMorcelee> sortie;

  const std::string* parametre(std::string_view nom) const;
  // First header of that name, compared without regard to ASCII case.
  const std::string* entete(std::string_view nom) const;
  // First query pair of that name, percent-decoded ("+" is a space); nothing when absent or
  // when the query holds a malformed escape.
  std::optional<std::string> parametre_requete(std::string_view nom) const;
};

using Gestionnaire = std::function<ReponseHttp(const Requete&)>;

// Where a handler pours a long JSON reply (200, application/json) as it writes it: each piece
// leaves chunked at once, and the reply the handler then returns must be that 200 JSON reply
// with the rest of the body (any other reply after a piece cuts the connection, so the client
// sees a failure, never a truncated page). Empty without a connection that takes pieces.
Deversoir deversoir_json(const Requete& r);
template <class T>
using Extrait = tl::expected<T, ReponseHttp>;

// Extraction refusals are plain text, like the 413 of the body limit: they come from the
// transport, not from the handler's own rules.
ReponseHttp refus_texte(std::uint16_t statut, std::string texte);
// 422: the JSON body does not have the shape the route reads.
ReponseHttp refus_forme(std::string_view detail);

// A path segment as a signed 64-bit integer; 400 when it does not convert.
Extrait<std::int64_t> entier_chemin(const Requete& r, std::string_view nom);

// A path segment as an unsigned 64-bit integer; 400 when it does not convert.
Extrait<std::uint64_t> naturel_chemin(const Requete& r, std::string_view nom);

// A signed 64-bit decimal integer, an optional leading "+" allowed.
std::optional<std::int64_t> entier_decimal(std::string_view texte);

// A decimal number, an optional leading "+" allowed; the words inf, infinity and nan read as
// such, and a number beyond the range of a double reads as infinite (or zero when too small).
std::optional<double> reel_decimal(std::string_view texte);

// One optional query parameter; 400 when it is repeated or an escape is malformed.
Extrait<std::optional<std::string>> parametre_unique(const Requete& r, std::string_view nom);

// One required query parameter; 400 also when it is missing.
Extrait<std::string> parametre_requis(const Requete& r, std::string_view nom);
// One required query parameter read by entier_decimal; 400 when it does not convert.
Extrait<std::int64_t> entier_requete(const Requete& r, std::string_view nom);

// One optional query parameter as an unsigned 64-bit decimal integer (digits only, an optional
// leading "+"), the default when absent; 400 when it is repeated or does not convert.
Extrait<std::uint64_t> naturel_requete(const Requete& r, std::string_view nom, std::uint64_t defaut);

// The body's text once its content type says JSON (415 otherwise), for readers of their own.
Extrait<std::string_view> corps_texte_json(const Requete& r);

// The body as JSON: 415 without a JSON content type, 400 when the text is not JSON. A key given
// twice in an object holds json::en_double's marker (Doublons::Marquer): the record reader
// refuses it where it reads that key (422 through corps_lu) and skips it where it does not.
Extrait<json::Json> corps_json(const Requete& r);

// The body as JSON whose objects keep every occurrence of a key, in order, for the record readers
// of types/enregistrement.hpp: 415 without a JSON content type, 400 when the text is not JSON.
Extrait<json::JsonOrdonne> corps_json_enregistrement(const Requete& r);

// The body read as one record by its lire_valeur (types/enregistrement.hpp): a key of the record
// given twice, a missing key or a value of the wrong type is a wrong shape (422).
template <class T>
Extrait<T> corps_enregistrement(const Requete& r) {
  auto j = corps_json_enregistrement(r);
  if (!j) return tl::unexpected(std::move(j.error()));
  T valeur{};
  if (auto lu = lire_valeur(*j, valeur); !lu) return tl::unexpected(refus_forme(lu.error()));
  return valeur;
}
// The same, where `regle` says for each object what a key given twice does: marked, the last
// value kept (text maps), or refused as a wrong shape of the record (422).
Extrait<json::Json> corps_json(const Requete& r, const json::RegleDoublons& regle);

// The body read by a record reader that gives the reason (in French) of a wrong shape: 422.
// `regle` is for a record holding text maps, whose keys given twice keep the last value.
template <class Lecteur>
auto corps_lu(const Requete& r, Lecteur&& lire, const json::RegleDoublons& regle = json::marquer_doublons)
    -> Extrait<typename std::invoke_result_t<Lecteur, const json::Json&>::value_type> {
  auto j = corps_json(r, regle);
  if (!j) return tl::unexpected(std::move(j.error()));
  auto valeur = lire(*j);
  if (!valeur) return tl::unexpected(refus_forme(valeur.error()));
  return std::move(*valeur);
}

// A write over a record that the screen read earlier: the record, and the version of it that was
// read (the body's "version" beside the record's own keys; types/version_lue.hpp).
template <class T>
struct Versionne {
  T valeur;
  std::optional<std::string> version;
};

namespace detail {
// The body's "version": a text, nothing when absent or null; the reason of a wrong shape otherwise.
template <class J>
tl::expected<std::optional<std::string>, std::string> version_du_corps(const J& corps) {
  if (!corps.is_object()) return std::optional<std::string>();
  std::optional<std::string> version;
  bool vue = false;
  for (auto it = corps.begin(); it != corps.end(); ++it) {
    if (it.key() != "version") continue;
    if (vue || json::en_double(it.value())) return tl::unexpected(std::string("duplicate field `version`"));
    vue = true;
    if (it.value().is_null()) continue;
    if (!it.value().is_string()) return tl::unexpected(std::string("invalid type for `version`, expected a string"));
    version = it.value().template get<std::string>();
  }
  return version;
}
}  // namespace detail

// corps_enregistrement with the version read.
template <class T>
Extrait<Versionne<T>> corps_enregistrement_versionne(const Requete& r) {
  auto j = corps_json_enregistrement(r);
  if (!j) return tl::unexpected(std::move(j.error()));
  auto version = detail::version_du_corps(*j);
  if (!version) return tl::unexpected(refus_forme(version.error()));
  T valeur{};
  if (auto lu = lire_valeur(*j, valeur); !lu) return tl::unexpected(refus_forme(lu.error()));
  return Versionne<T>{std::move(valeur), std::move(*version)};
}

// corps_lu with the version read.
template <class Lecteur>
auto corps_lu_versionne(const Requete& r, Lecteur&& lire)
    -> Extrait<Versionne<typename std::invoke_result_t<Lecteur, const json::Json&>::value_type>> {
  using T = typename std::invoke_result_t<Lecteur, const json::Json&>::value_type;
  auto j = corps_json(r);
  if (!j) return tl::unexpected(std::move(j.error()));
  auto version = detail::version_du_corps(*j);
  if (!version) return tl::unexpected(refus_forme(version.error()));
  auto valeur = lire(*j);
  if (!valeur) return tl::unexpected(refus_forme(valeur.error()));
  return Versionne<T>{std::move(*valeur), std::move(*version)};
}

// A screen's write over a whole record it read must name the version it read: 422 otherwise.
Extrait<std::string> version_requise(const std::optional<std::string>& version);

// The body {"<nom>": text, …}: that text (the only field such routes read).
Extrait<std::string> corps_champ_texte(const Requete& r, std::string_view nom);

// The body as a record through its from_json: 422 when the JSON has the wrong shape.
template <class T>
Extrait<T> corps_json_en(const Requete& r) {
  auto j = corps_json(r);
  if (!j) return tl::unexpected(std::move(j.error()));
  try {
    return j->template get<T>();
  } catch (const std::exception& e) {
    return tl::unexpected(refus_forme(e.what()));
  }
}

// The request target in origin form ("/path?query"): an absolute-form target ("http://host/path")
// is reduced to its path and query; nothing for any other form.
std::optional<std::string> cible_origine(std::string_view cible);

}  // namespace zarn::http
