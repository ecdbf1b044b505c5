/*
 * Reads the fields of a record out of a JSON object, or out of an array matched to field names by
 * position. Each Champs reader goes through valeur, which looks the key up with membre and records
 * a refusal instead of stopping. Readers then return a filler or default so the caller can go on,
 * and the result counts only once fin has found no refusal.
 */
#include "types/json_champs.hpp"

#include "types/texte.hpp"

namespace zarn::json {

namespace {
// Champs keeps a reference, so it needs an object that outlives it to look keys up in when the
// input is unusable.
const Json VIDE = Json::object();
}

// With the names manga_id, titre and analyse, [7, "A"] becomes {"manga_id": 7, "titre": "A"}. A
// value that is not an array is copied unchecked, even when it is not an object.
tl::expected<Json, std::string> objet_ou_positions(const Json& valeur, std::initializer_list<std::string_view> noms) {
  if (!valeur.is_array()) return valeur;
  if (valeur.size() > noms.size())
    return tl::unexpected("au plus " + std::to_string(noms.size()) + " valeurs attendues, " +
                          std::to_string(valeur.size()) + " reçues");
  Json objet = Json::object();
  auto nom = noms.begin();
  for (const auto& v : valeur) objet[std::string(*nom++)] = v;
  return objet;
}

// A null pointer means the key is absent, while a JSON null gives a pointer to that null. The
// pointer leads into `objet` and lasts no longer than it does.
tl::expected<const Json*, std::string> membre(const Json& objet, std::string_view cle) {
  const auto it = objet.find(cle);
  if (it == objet.end()) return nullptr;
  if (en_double(*it)) return tl::unexpected("champ « " + std::string(cle) + " » en double");
  return &*it;
}

std::string refus_valeur_inconnue(std::string_view nom, std::span<const std::string_view> cles) {
  return "« " + std::string(nom) + " » n'est pas une valeur connue (attendu : `" + joindre(cles, "`, `") + "`)";
}

// An object is not copied: the caller's value must outlive this reader.
Champs::Champs(const Json& valeur) : objet_(valeur.is_object() ? valeur : VIDE) {
  if (!valeur.is_object()) refuser("objet JSON attendu");
}

namespace {

// The values of an array under their fields' names; nothing when there are too many.
std::optional<Json> par_champs(const Json& liste, std::initializer_list<std::string_view> ordre) {
  if (liste.size() > ordre.size()) return std::nullopt;
  Json objet = Json::object();
  auto nom = ordre.begin();
  for (const auto& v : liste) objet[std::string(*nom++)] = v;
  return objet;
}

}  // namespace

// depuis_liste_ is declared before objet_ and so is built first, which lets objet_ refer to it. A
// list that is too long leaves it null, and the body tells this from an empty list, which gives an
// empty object.
Champs::Champs(const Json& valeur, std::initializer_list<std::string_view> ordre)
    : depuis_liste_(valeur.is_array() ? par_champs(valeur, ordre).value_or(Json()) : Json()),
      objet_(valeur.is_array()    ? (depuis_liste_.is_object() ? depuis_liste_ : VIDE)
             : valeur.is_object() ? valeur
                                  : VIDE) {
  if (valeur.is_array() && !depuis_liste_.is_object())
    refuser("liste de " + std::to_string(valeur.size()) + " valeurs pour " + std::to_string(ordre.size()) + " champs");
  else if (!valeur.is_array() && !valeur.is_object())
    refuser("objet JSON attendu");
}

void Champs::refuser(std::string raison) {
  // Later refusals are often consequences of the first, such as fields missing from VIDE, so they
  // are dropped.
  if (!refus_) refus_ = std::move(raison);
}

void Champs::refuser_entier(std::string_view cle, const std::string& min, const std::string& max) {
  refuser("« " + std::string(cle) + " » doit être un entier de " + min + " à " + max);
}

const Json* Champs::valeur(std::string_view cle, bool requis) {
  auto v = membre(objet_, cle);
  if (!v) {
    refuser(std::move(v.error()));
    return nullptr;
  }
  if (!*v && requis) refuser("champ « " + std::string(cle) + " » manquant");
  return *v;
}

std::string Champs::texte(std::string_view cle) {
  const Json* v = valeur(cle, true);
  // valeur has already recorded the refusal, and the empty text only fills the field until fin.
  if (!v) return {};
  if (!v->is_string()) {
    refuser("« " + std::string(cle) + " » doit être un texte");
    return {};
  }
  return v->get<std::string>();
}

std::string Champs::texte_ou(std::string_view cle, std::string defaut) {
  const Json* v = valeur(cle, false);
  if (!v) return defaut;
  if (!v->is_string()) {
    refuser("« " + std::string(cle) + " » doit être un texte");
    return defaut;
  }
  return v->get<std::string>();
}

bool Champs::booleen_ou(std::string_view cle, bool defaut) {
  const Json* v = valeur(cle, false);
  if (!v) return defaut;
  if (!v->is_boolean()) {
    refuser("« " + std::string(cle) + " » doit être true ou false");
    return defaut;
  }
  return v->get<bool>();
}

const Json* Champs::objet(std::string_view cle) {
  const Json* v = valeur(cle, true);
  // A null pointer passes through here, since valeur has already refused the key as missing or
  // given twice.
  if (v && !v->is_object()) {
    refuser("« " + std::string(cle) + " » doit être un objet");
    return nullptr;
  }
  return v;
}

}  // namespace zarn::json
