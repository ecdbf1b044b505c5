#include "serveur/personnages/corps.hpp"

#include <optional>
#include <string_view>

#include "types/essai.hpp"
#include "types/json_champs.hpp"

namespace zarn {

namespace {

template <class T>
using Lu = tl::expected<T, std::string>;

Lu<void> objet(const json::Json& corps) {
  if (!corps.is_object()) return tl::unexpected(std::string("objet JSON attendu"));
  return {};
}

tl::unexpected<std::string> refus(std::string_view nom, std::string_view attendu) {
  return tl::unexpected("« " + std::string(nom) + " » doit être " + std::string(attendu));
}

tl::unexpected<std::string> manquant(std::string_view nom) {
  return tl::unexpected("champ « " + std::string(nom) + " » manquant");
}

Lu<std::int64_t> entier(const json::Json& corps, std::string_view nom) {
  const auto* v = TRY(json::membre(corps, nom));
  if (v == nullptr) return manquant(nom);
  if (auto n = json::entier_signe(*v)) return *n;
  return refus(nom, "un entier");
}

// Null and absence both give none.
Lu<std::optional<std::int64_t>> entier_facultatif(const json::Json& corps, std::string_view nom) {
  const auto* v = TRY(json::membre(corps, nom));
  if (v == nullptr || v->is_null()) return std::optional<std::int64_t>();
  if (auto n = json::entier_signe(*v)) return std::optional<std::int64_t>(*n);
  return refus(nom, "un entier ou null");
}

// Absent: the default when there is one, else missing.
Lu<std::string> texte(const json::Json& corps, std::string_view nom, std::optional<std::string_view> defaut = {}) {
  const auto* v = TRY(json::membre(corps, nom));
  if (v == nullptr) {
    if (defaut) return std::string(*defaut);
    return manquant(nom);
  }
  if (!v->is_string()) return refus(nom, "un texte");
  return v->get<std::string>();
}

Lu<Ton> ton(const json::Json& corps) {
  const auto* v = TRY(json::membre(corps, "ton"));
  if (v == nullptr) return Ton::Neutre;
  if (v->is_string())
    if (auto t = lire_ton(v->get_ref<const std::string&>())) return *t;
  return refus("ton", "allie, rival, amour, famille, mentor ou neutre");
}

Lu<bool> booleen(const json::Json& corps, std::string_view nom) {
  const auto* v = TRY(json::membre(corps, nom));
  if (v == nullptr) return false;
  if (!v->is_boolean()) return refus(nom, "true ou false");
  return v->get<bool>();
}

}  // namespace

tl::expected<NouveauChapitre, std::string> nouveau_chapitre_depuis_json(const json::Json& corps) {
  TRY(objet(corps));
  NouveauChapitre n;
  n.arc_id = TRY(entier(corps, "arc_id"));
  n.titre = TRY(texte(corps, "titre"));
  return n;
}

tl::expected<NouvelArc, std::string> nouvel_arc_depuis_json(const json::Json& corps) {
  TRY(objet(corps));
  return NouvelArc{TRY(texte(corps, "titre"))};
}

tl::expected<NouvelleRelation, std::string> nouvelle_relation_depuis_json(const json::Json& corps) {
  TRY(objet(corps));
  NouvelleRelation n;
  n.de = TRY(entier(corps, "de"));
  n.vers = TRY(entier(corps, "vers"));
  n.nature = TRY(texte(corps, "nature"));
  n.detail = TRY(texte(corps, "detail", ""));
  n.ton = TRY(ton(corps));
  n.debut = TRY(entier_facultatif(corps, "debut"));
  return n;
}

tl::expected<NouvelEtat, std::string> nouvel_etat_depuis_json(const json::Json& corps) {
  TRY(objet(corps));
  NouvelEtat e;
  e.chapitre_id = TRY(entier(corps, "chapitre_id"));
  e.nature = TRY(texte(corps, "nature"));
  e.detail = TRY(texte(corps, "detail", ""));
  e.ton = TRY(ton(corps));
  e.rompue = TRY(booleen(corps, "rompue"));
  return e;
}

}  // namespace zarn
