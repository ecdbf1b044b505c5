/*
 * Turns the stored texts of the power tree into maps and lists, and names the members of its
 * records for the JSON writer. Reading never reports an error: unusable values come back as an
 * empty map, blank options are dropped.
 */
#include "types/pouvoir/arbre.hpp"

#include "types/casse.hpp"
#include "types/json.hpp"

namespace zarn {

ValeursPouvoir lire_valeurs_pouvoir(std::string_view texte) {
  auto lu = json::lire(texte, json::Doublons::GarderDernier);
  if (!lu || !lu->is_object()) return {};
  ValeursPouvoir valeurs;
  for (auto& [cle, valeur] : lu->items()) {
    // All or nothing: one member that is not a text also discards those already gathered.
    if (!valeur.is_string()) return {};
    // The text can be moved out because the parsed document is local and dropped on return.
    valeurs.emplace(cle, std::move(valeur.get_ref<std::string&>()));
  }
  return valeurs;
}

std::vector<std::string> lire_options_champ(std::string_view texte) {
  std::vector<std::string> options;
  std::size_t debut = 0;
  // With <=, a start equal to the size still gives one empty last line, which is dropped; fin + 1
  // then ends the loop. "Feu\r\n\n Eau" gives "Feu" and "Eau".
  while (debut <= texte.size()) {
    auto fin = texte.find('\n', debut);
    if (fin == std::string_view::npos) fin = texte.size();
    auto ligne = texte.substr(debut, fin - debut);
    if (ligne.ends_with('\r')) ligne.remove_suffix(1);
    ligne = retirer_blancs_unicode(ligne);
    if (!ligne.empty()) options.emplace_back(ligne);
    debut = fin + 1;
  }
  return options;
}

// The keys are literals, so renaming a member leaves the JSON unchanged.
void champs_json(EcrivainJson& e, const NiveauRubrique& n) {
  e("id", n.id);
  e("systeme_id", n.systeme_id);
  e("rang", n.rang);
  e("nom", n.nom);
}

void champs_json(EcrivainJson& e, const Rubrique& r) {
  e("id", r.id);
  e("systeme_id", r.systeme_id);
  e("parent_id", r.parent_id);
  e("nom", r.nom);
  e("regle", r.regle);
  e("rang", r.rang);
  e("valeurs", r.valeurs);
  e("embleme", r.embleme);
  e("a_image", r.a_image);
}

void champs_json(EcrivainJson& e, const ChampFiche& c) {
  e("id", c.id);
  e("systeme_id", c.systeme_id);
  e("cle", c.cle);
  e("nom", c.nom);
  e("sorte", c.sorte);
  e("rang", c.rang);
  e("options", c.options);
}

void champs_json(EcrivainJson& e, const FichePouvoir& f) {
  e("id", f.id);
  e("systeme_id", f.systeme_id);
  e("rubrique_id", f.rubrique_id);
  e("nom", f.nom);
  e("fiche_id", f.fiche_id);
  e("porteurs", f.porteurs);
  e("valeurs", f.valeurs);
  e("a_image", f.a_image);
  e("rang", f.rang);
  e("embleme", f.embleme);
}

}  // namespace zarn
