/*
 * Turns the raw parts of a request into typed values, or into the plain-text reply that refuses
 * them. Query readers go through lire_requete and then look for a name, path readers start from
 * the parameters already held in the request, and body readers check the content type before they
 * parse. Statuses separate the causes: 415 for the content type, 400 for text that does not parse,
 * 422 for JSON of the wrong shape, 500 for a path parameter the route does not define. Nothing
 * here keeps state between calls, so each call parses its input again.
 */
#include "serveur/http/requete.hpp"

#include <algorithm>
#include <charconv>
#include <limits>

#include <boost/algorithm/string/predicate.hpp>
#include <boost/url/parse.hpp>

#include "types/json_champs.hpp"
#include "types/texte.hpp"
#include "types/url.hpp"

namespace zarn::http {

namespace {

// application/json, or any application/<x>+json, parameters allowed.
bool type_json(std::string_view type) {
  // Parameters go first, then the blanks around the type: "application/json ; charset=utf-8" is
  // compared as "application/json". Without a ";" find gives npos and substr keeps the whole text.
  type = rogner(type.substr(0, type.find(';')), " \t");
  if (boost::iequals(type, "application/json")) return true;
  return boost::istarts_with(type, "application/") && boost::iends_with(type, "+json");
}

}  // namespace

// A target that already starts with "/" comes back unchanged and unparsed; only the absolute form
// goes through the URL parser.
std::optional<std::string> cible_origine(std::string_view cible) {
  if (!cible.empty() && cible.front() == '/') return std::string(cible);
  auto url = boost::urls::parse_absolute_uri(cible);
  if (!url || !url->has_authority()) return std::nullopt;
  if (url->scheme_id() != boost::urls::scheme::http && url->scheme_id() != boost::urls::scheme::https)
    return std::nullopt;
  // The encoded forms are kept, so an escaped "/" in the path is not taken for a separator when
  // the path is later split into segments.
  std::string_view chemin = url->encoded_path();
  if (!chemin.empty() && chemin.front() != '/') return std::nullopt;
  std::string resultat = chemin.empty() ? std::string(1, '/') : std::string(chemin);
  if (url->has_query()) {
    resultat += '?';
    resultat += url->encoded_query();
  }
  return resultat;
}

const std::string* Requete::parametre(std::string_view nom) const {
  for (const auto& [n, v] : parametres)
    if (n == nom) return &v;
  return nullptr;
}

const std::string* Requete::entete(std::string_view nom) const { return chercher_entete(entetes, nom); }

// The whole query is decoded before the name is looked for, so a malformed escape in another pair
// also gives nothing. The value can be moved out because the pairs are local to this call.
std::optional<std::string> Requete::parametre_requete(std::string_view nom) const {
  auto paires = lire_requete(requete);
  if (!paires) return std::nullopt;
  for (auto& [n, v] : *paires)
    if (n == nom) return std::move(v);
  return std::nullopt;
}

ReponseHttp refus_texte(std::uint16_t statut, std::string texte) {
  return ReponseHttp(statut, {{"content-type", "text/plain; charset=utf-8"}}, std::move(texte));
}

ReponseHttp refus_forme(std::string_view detail) {
  return refus_texte(422, "Failed to deserialize the JSON body into the target type: " + std::string(detail));
}

Extrait<std::string> version_requise(const std::optional<std::string>& version) {
  if (!version) return tl::unexpected(refus_forme("missing field `version`"));
  return *version;
}

// The whole text must be one number in range. from_chars reads a leading "-" but not a "+", so the
// plus is skipped by hand; "+-5" is refused just after, as it would otherwise read as -5. "12a"
// stops before its end and 9223372036854775808 overflows: both give nothing.
std::optional<std::int64_t> entier_decimal(std::string_view texte) {
  std::int64_t n = 0;
  const char* debut = texte.data();
  const char* fin = texte.data() + texte.size();
  if (debut != fin && *debut == '+') {
    ++debut;
    if (debut != fin && *debut == '-') return std::nullopt;  // one sign at most
  }
  auto [p, ec] = std::from_chars(debut, fin, n);
  if (debut == fin || ec != std::errc{} || p != fin) return std::nullopt;
  return n;
}

Extrait<std::int64_t> entier_chemin(const Requete& r, std::string_view nom) {
  const std::string* v = r.parametre(nom);
  // A handler asking for a name its route does not have is a programming error.
  if (!v) return tl::unexpected(refus_texte(500, "No path parameter named `" + std::string(nom) + "`"));
  auto n = entier_decimal(*v);
  if (!n) return tl::unexpected(refus_texte(400, "Invalid URL: Cannot parse `" + *v + "` to a `i64`"));
  return *n;
}

Extrait<std::uint64_t> naturel_chemin(const Requete& r, std::string_view nom) {
  const std::string* v = r.parametre(nom);
  if (!v) return tl::unexpected(refus_texte(500, "No path parameter named `" + std::string(nom) + "`"));
  std::uint64_t n = 0;
  const char* debut = v->data();
  const char* fin = v->data() + v->size();
  // For an unsigned type from_chars takes no sign at all, so "-1" and "+-1" fail here without a
  // check of their own, and a lone "+" is caught by the empty range test.
  if (debut != fin && *debut == '+') ++debut;
  const auto [p, ec] = std::from_chars(debut, fin, n);
  if (debut == fin || ec != std::errc{} || p != fin)
    return tl::unexpected(refus_texte(400, "Invalid URL: Cannot parse `" + *v + "` to a `u64`"));
  return n;
}

std::optional<double> reel_decimal(std::string_view texte) {
  if (texte.starts_with('+')) texte.remove_prefix(1);
  if (texte.empty() || texte.front() == '+') return std::nullopt;
  double v = 0;
  const auto [fin, ec] = std::from_chars(texte.data(), texte.data() + texte.size(), v);
  // Tested before the range error: from_chars still moves past the full number when it is out of
  // range, so "1e999x" is refused rather than read as infinite.
  if (fin != texte.data() + texte.size()) return std::nullopt;
  // from_chars leaves v untouched when out of range, so the result is rebuilt from the text: the
  // sign of the exponent picks zero or infinity, the leading "-" the sign. "-1e999" gives minus
  // infinity, "1e-999" gives 0.
  if (ec == std::errc::result_out_of_range) {
    const bool negatif = texte.front() == '-';
    const auto e = texte.find_first_of("eE");
    const bool petit = e != std::string_view::npos && texte.substr(e + 1).starts_with('-');
    const double v_abs = petit ? 0.0 : std::numeric_limits<double>::infinity();
    return negatif ? -v_abs : v_abs;
  }
  if (ec != std::errc{}) return std::nullopt;
  return v;
}

// Three outcomes: a refusal, an empty optional when the name is absent, or the value. The loop
// goes on after a match so that a second one is seen: "a=1&a=1" is refused even though both values
// agree, where parametre_requete would take the first.
Extrait<std::optional<std::string>> parametre_unique(const Requete& r, std::string_view nom) {
  auto paires = lire_requete(r.requete);
  if (!paires) return tl::unexpected(refus_texte(400, "Failed to deserialize query string: invalid escape"));
  std::optional<std::string> trouve;
  for (auto& [n, v] : *paires) {
    if (n != nom) continue;
    if (trouve)
      return tl::unexpected(
          refus_texte(400, "Failed to deserialize query string: duplicate field `" + std::string(nom) + "`"));
    trouve = std::move(v);
  }
  return trouve;
}

Extrait<std::string> parametre_requis(const Requete& r, std::string_view nom) {
  auto v = parametre_unique(r, nom);
  if (!v) return tl::unexpected(std::move(v.error()));
  // The outer level of v was the refusal, handled above; the inner one tells whether the parameter
  // was there.
  if (!*v)
    return tl::unexpected(
        refus_texte(400, "Failed to deserialize query string: missing field `" + std::string(nom) + "`"));
  return std::move(**v);
}

Extrait<std::int64_t> entier_requete(const Requete& r, std::string_view nom) {
  auto v = parametre_requis(r, nom);
  if (!v) return tl::unexpected(std::move(v.error()));
  auto n = entier_decimal(*v);
  if (!n)
    return tl::unexpected(refus_texte(
        400, "Failed to deserialize query string: " + std::string(nom) + ": invalid digit found in string"));
  return *n;
}

// The default stands in only for an absent parameter; one that is present but empty is refused.
Extrait<std::uint64_t> naturel_requete(const Requete& r, std::string_view nom, std::uint64_t defaut) {
  auto v = parametre_unique(r, nom);
  if (!v) return tl::unexpected(std::move(v.error()));
  if (!*v) return defaut;
  const std::string& texte = **v;
  const char* debut = texte.data();
  const char* fin = texte.data() + texte.size();
  if (debut != fin && *debut == '+') ++debut;
  const char* raison = nullptr;
  std::uint64_t n = 0;
  // The order of the tests gives each failure its own reason. Once every character is known to be
  // a digit, from_chars can only fail by overflow, as 18446744073709551616 does.
  if (debut == fin) {
    raison = "cannot parse integer from empty string";
  } else if (!std::all_of(debut, fin, [](char ch) { return ch >= '0' && ch <= '9'; })) {
    raison = "invalid digit found in string";
  } else if (std::from_chars(debut, fin, n).ec != std::errc{}) {
    raison = "number too large to fit in target type";
  }
  if (raison)
    return tl::unexpected(refus_texte(400, "Failed to deserialize query string: " + std::string(nom) + ": " + raison));
  return n;
}

// The view points into the request's own body, so it must not outlive the request.
Extrait<std::string_view> corps_texte_json(const Requete& r) {
  const std::string* type = r.entete("content-type");
  if (!type || !type_json(*type))
    return tl::unexpected(refus_texte(415, "Expected request with `Content-Type: application/json`"));
  return std::string_view(r.corps);
}

Extrait<json::Json> corps_json(const Requete& r) { return corps_json(r, json::marquer_doublons); }

// The content type is checked before any parsing. A key refused by `regle` is a fault of shape
// (422), while other reading errors mean the text itself is not JSON (400).
Extrait<json::Json> corps_json(const Requete& r, const json::RegleDoublons& regle) {
  if (auto t = corps_texte_json(r); !t) return tl::unexpected(std::move(t.error()));
  auto j = json::lire_detail(r.corps, regle);
  if (j) return std::move(*j);
  if (j.error().genre == json::ErreurLecture::Genre::Doublon) return tl::unexpected(refus_forme(j.error().message));
  return tl::unexpected(refus_texte(400, "Failed to parse the request body as JSON: " + j.error().message));
}

// Repeated keys are not an error at this stage: all are kept, so that the record reader and
// version_du_corps can refuse the ones they read.
Extrait<json::JsonOrdonne> corps_json_enregistrement(const Requete& r) {
  if (auto t = corps_texte_json(r); !t) return tl::unexpected(std::move(t.error()));
  auto j = json::lire_ordonne(r.corps, json::Doublons::GarderTous);
  if (!j) return tl::unexpected(refus_texte(400, "Failed to parse the request body as JSON: " + j.error()));
  return std::move(*j);
}

// Built on corps_lu, so content type and syntax are refused as in corps_json, and the reader's
// error text becomes the detail of a 422. Capturing `nom` as a view holds because the reader runs
// before this returns.
Extrait<std::string> corps_champ_texte(const Requete& r, std::string_view nom) {
  return corps_lu(r, [nom](const json::Json& j) -> tl::expected<std::string, std::string> {
    json::Champs champs(j);
    auto texte = champs.texte(nom);
    return champs.fin(std::move(texte));
  });
}

}  // namespace zarn::http
