#pragma once
// What a handler sees of its request. Handlers run on the blocking pool, so everything they
// need (the interface language included) travels in this record rather than in thread state.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tl/expected.hpp>

#include "noyau/reponse.hpp"
#include "serveur/http/methode.hpp"
#include "types/json.hpp"

namespace zarn::http {

struct Requete {
  Methode methode = Methode::Get;
  std::string chemin;   // as received, without the query
  std::string requete;  // the raw query after "?", empty when none
  // Path parameters by name, percent-decoded.
  std::vector<std::pair<std::string, std::string>> parametres;
  // Headers in the order received; names as sent.
  std::vector<std::pair<std::string, std::string>> entetes;
  std::string corps;
  // The interface language from x-zarn-langue ("fr" when missing or not readable text).
  std::string langue = "fr";

  const std::string* parametre(std::string_view nom) const;
  // First header of that name, compared without regard to ASCII case.
  const std::string* entete(std::string_view nom) const;
  // First query pair of that name, percent-decoded ("+" is a space); nothing when absent.
  std::optional<std::string> parametre_requete(std::string_view nom) const;
};

using Gestionnaire = std::function<ReponseHttp(const Requete&)>;

// Extraction refusals are plain text, like the 413 of the body limit: they come from the
// transport, not from the handler's own rules.
ReponseHttp refus_texte(std::uint16_t statut, std::string texte);

// A path segment as a signed 64-bit integer; 400 when it does not convert.
tl::expected<std::int64_t, ReponseHttp> entier_chemin(const Requete& r, std::string_view nom);

// The body as JSON: 415 without a JSON content type, 400 when the text is not JSON (or holds a
// duplicate key).
tl::expected<json::Json, ReponseHttp> corps_json(const Requete& r);

// The body as a record through its from_json: 422 when the JSON has the wrong shape.
template <class T>
tl::expected<T, ReponseHttp> corps_json_en(const Requete& r) {
  auto j = corps_json(r);
  if (!j) return tl::unexpected(std::move(j.error()));
  try {
    return j->template get<T>();
  } catch (const std::exception& e) {
    return tl::unexpected(
        refus_texte(422, std::string("Failed to deserialize the JSON body into the target type: ") + e.what()));
  }
}

// A reply with a JSON body.
ReponseHttp repondre_json(const json::Json& valeur, std::uint16_t statut = 200);
ReponseHttp repondre_json(const json::JsonOrdonne& valeur, std::uint16_t statut = 200);

// The request target in origin form ("/path?query"): an absolute-form target ("http://host/path")
// is reduced to its path and query; nothing for any other form.
std::optional<std::string> cible_origine(std::string_view cible);

// Percent-decoding; nothing when an escape is malformed.
std::optional<std::string> decoder_pourcent(std::string_view texte, bool plus_espace);

}  // namespace zarn::http
