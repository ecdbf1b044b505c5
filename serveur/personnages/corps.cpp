/*
 * Turns JSON bodies into the request structures of the characters screen. Each reader opens one
 * json::Champs on the body, draws its fields through it and hands the filled structure to fin,
 * which gives the structure or the refusal. The helpers return a filler value after refusing, so
 * the reader runs on to fin.
 */
#include "serveur/personnages/corps.hpp"

#include <optional>
#include <string_view>

#include "types/json_champs.hpp"

namespace zarn {

namespace {

// Integers are refused without naming their bounds, as these bodies always said.
std::int64_t entier(json::Champs& c, std::string_view nom) {
  const json::Json* v = c.requis(nom);
  // This 0 is a filler that lets the reader go on, not a default for the field.
  if (!v) return 0;
  if (auto n = json::entier_signe(*v)) return *n;
  c.refuser("« " + std::string(nom) + " » doit être un entier");
  return 0;
}

// Null and absence both give none.
std::optional<std::int64_t> entier_facultatif(json::Champs& c, std::string_view nom) {
  const json::Json* v = c.facultatif(nom);
  if (v == nullptr || v->is_null()) return std::nullopt;
  if (auto n = json::entier_signe(*v)) return n;
  c.refuser("« " + std::string(nom) + " » doit être un entier ou null");
  return std::nullopt;
}

Ton ton(json::Champs& c) {
  const json::Json* v = c.facultatif("ton");
  // Only a missing key gives the default. A JSON null is not a null pointer: it fails the string
  // test below and is refused, unlike in entier_facultatif.
  if (v == nullptr) return Ton::Neutre;
  if (v->is_string())
    if (auto t = lire_ton(v->get_ref<const std::string&>())) return *t;
  c.refuser("« ton » doit être allie, rival, amour, famille, mentor ou neutre");
  return Ton::Neutre;
}

}  // namespace

tl::expected<NouveauChapitre, std::string> nouveau_chapitre_depuis_json(const json::Json& corps) {
  json::Champs c(corps);
  NouveauChapitre n;
  n.arc_id = entier(c, "arc_id");
  n.titre = c.texte("titre");
  return c.fin(std::move(n));
}

tl::expected<NouvelArc, std::string> nouvel_arc_depuis_json(const json::Json& corps) {
  json::Champs c(corps);
  NouvelArc n{c.texte("titre")};
  return c.fin(std::move(n));
}

// The ids are tested only for being integers; whether they name existing sheets is not decided
// here.
tl::expected<NouvelleRelation, std::string> nouvelle_relation_depuis_json(const json::Json& corps) {
  json::Champs c(corps);
  NouvelleRelation n;
  n.de = entier(c, "de");
  n.vers = entier(c, "vers");
  n.nature = c.texte("nature");
  n.detail = c.texte_ou("detail", "");
  n.ton = ton(c);
  n.debut = entier_facultatif(c, "debut");
  return c.fin(std::move(n));
}

tl::expected<NouvelEtat, std::string> nouvel_etat_depuis_json(const json::Json& corps) {
  json::Champs c(corps);
  NouvelEtat e;
  e.chapitre_id = entier(c, "chapitre_id");
  e.nature = c.texte("nature");
  e.detail = c.texte_ou("detail", "");
  e.ton = ton(c);
  e.rompue = c.booleen_ou("rompue", false);
  return c.fin(std::move(e));
}

}  // namespace zarn
