/*
 * Turns the JSON body of an agent request into a DemandeAgent, and reads a story place in either
 * of its two written forms. The field reader collects the body's values, and its last call yields
 * either the request or the refusal. Place errors travel as text up to champ_place, which hands
 * them to that reader.
 */
#include "serveur/agent/demande.hpp"

#include <limits>

#include "types/json_champs.hpp"

namespace zarn::agent {

namespace {

const std::string MOTS_NIVEAU = "« partie », « arc » ou « chapitre »";

tl::expected<NiveauPlace, std::string> niveau_json(const json::Json& v) {
  if (!v.is_string()) return tl::unexpected("le niveau d'une place est " + MOTS_NIVEAU);
  const auto& mot = v.get_ref<const std::string&>();
  if (auto niveau = valeur_de_cle<NiveauPlace>(mot)) return *niveau;
  return tl::unexpected("« " + mot + " » n'est pas un niveau : " + MOTS_NIVEAU);
}

// The JSON value may hold an integer as signed or unsigned, so both are tried. The unsigned case
// is bounded before the cast: 9223372036854775807 passes, 9223372036854775808 is refused where a
// cast would give a negative id. 7.0 is refused too, being a floating-point number.
tl::expected<std::int64_t, std::string> id_json(const json::Json& v) {
  if (v.is_number_integer() && !v.is_number_unsigned()) return v.get<std::int64_t>();
  if (v.is_number_unsigned() &&
      v.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
    return static_cast<std::int64_t>(v.get<std::uint64_t>());
  return tl::unexpected(std::string("l'id d'une place est un nombre entier"));
}

}  // namespace

// Both forms are reduced to a pair of pointers into `valeur`, so {"niveau": "arc", "id": 7} and
// ["arc", 7] go through the same checks below.
tl::expected<Place, std::string> lire_place(const json::Json& valeur) {
  const json::Json* niveau = nullptr;
  const json::Json* id = nullptr;
  if (valeur.is_array()) {
    if (valeur.size() != 2) return tl::unexpected(std::string("une place est [niveau, id]"));
    niveau = &valeur[0];
    id = &valeur[1];
  } else if (valeur.is_object()) {
    // A key given twice is refused as such, not as a value of the wrong kind.
    auto n = json::membre(valeur, "niveau");
    if (!n) return tl::unexpected(std::move(n.error()));
    auto i = json::membre(valeur, "id");
    if (!i) return tl::unexpected(std::move(i.error()));
    // Only an absent key is reported as missing. A key present with null has a pointer, and is
    // refused further down as a value of the wrong kind.
    if (!*n) return tl::unexpected(std::string("il manque « niveau » à la place"));
    if (!*i) return tl::unexpected(std::string("il manque « id » à la place"));
    niveau = *n;
    id = *i;
  } else {
    return tl::unexpected(std::string("une place est un objet {niveau, id} ou [niveau, id]"));
  }
  auto n = niveau_json(*niveau);
  if (!n) return tl::unexpected(std::move(n.error()));
  auto i = id_json(*id);
  if (!i) return tl::unexpected(std::move(i.error()));
  return Place{*n, *i};
}

// The two layers say different things: an error means a place was given but is malformed, an empty
// optional means none was given.
tl::expected<std::optional<Place>, std::string> lire_place_facultative(const json::Json* valeur) {
  if (!valeur || valeur->is_null()) return std::optional<Place>();
  auto place = lire_place(*valeur);
  if (!place) return tl::unexpected(std::move(place.error()));
  return std::optional<Place>(*place);
}

std::optional<Place> champ_place(json::Champs& champs) {
  auto place = lire_place_facultative(champs.facultatif("place"));
  if (place) return *place;
  // The refusal is recorded and not returned, so the caller goes on reading the fields after this
  // one; the empty place returned here is then of no use, as the body is refused.
  champs.refuser("« place » : " + place.error());
  return std::nullopt;
}

tl::expected<DemandeAgent, std::string> demande_agent_depuis_json(const json::Json& corps) {
  json::Champs champs(corps);
  DemandeAgent d;
  d.message = champs.texte("message");
  d.ecran = champs.texte_ou("ecran");
  d.place = champ_place(champs);
  d.lieu = champs.texte_ou("lieu");
  d.langue = champs.texte_ou("langue");
  d.direct = champs.booleen_ou("direct", false);
  return champs.fin(std::move(d));
}

}  // namespace zarn::agent
