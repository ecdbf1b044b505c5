#include "types/pouvoir/arbre.hpp"

#include "types/casse.hpp"
#include "types/json.hpp"
#include "types/json_direct.hpp"

namespace zarn {

ValeursPouvoir lire_valeurs_pouvoir(std::string_view texte) {
  auto lu = json::lire(texte, json::Doublons::GarderDernier);
  if (!lu || !lu->is_object()) return {};
  ValeursPouvoir valeurs;
  for (auto& [cle, valeur] : lu->items()) {
    if (!valeur.is_string()) return {};
    valeurs.emplace(cle, std::move(valeur.get_ref<std::string&>()));
  }
  return valeurs;
}

std::vector<std::string> lire_options_champ(std::string_view texte) {
  std::vector<std::string> options;
  std::size_t debut = 0;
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

void ecrire_json(std::string& s, const ValeursPouvoir& valeurs) {
  s += '{';
  bool premier = true;
  for (const auto& [cle, valeur] : valeurs) {
    if (!premier) s += ',';
    premier = false;
    json::ajouter_texte(s, cle);
    s += ':';
    json::ajouter_texte(s, valeur);
  }
  s += '}';
}

void ecrire_json(std::string& s, const NiveauRubrique& n) {
  ecrire_champ(s, "{\"id\":", n.id);
  ecrire_champ(s, ",\"systeme_id\":", n.systeme_id);
  ecrire_champ(s, ",\"rang\":", n.rang);
  ecrire_champ(s, ",\"nom\":", n.nom);
  s += '}';
}

void ecrire_json(std::string& s, const Rubrique& r) {
  ecrire_champ(s, "{\"id\":", r.id);
  ecrire_champ(s, ",\"systeme_id\":", r.systeme_id);
  ecrire_champ(s, ",\"parent_id\":", r.parent_id);
  ecrire_champ(s, ",\"nom\":", r.nom);
  ecrire_champ(s, ",\"regle\":", r.regle);
  ecrire_champ(s, ",\"rang\":", r.rang);
  s += ",\"valeurs\":";  // a std::map: named here, argument lookup would not find its writer
  ecrire_json(s, r.valeurs);
  ecrire_champ(s, ",\"embleme\":", r.embleme);
  ecrire_champ(s, ",\"a_image\":", r.a_image);
  s += '}';
}

void ecrire_json(std::string& s, const ChampFiche& c) {
  ecrire_champ(s, "{\"id\":", c.id);
  ecrire_champ(s, ",\"systeme_id\":", c.systeme_id);
  ecrire_champ(s, ",\"cle\":", c.cle);
  ecrire_champ(s, ",\"nom\":", c.nom);
  ecrire_champ(s, ",\"sorte\":", c.sorte);
  ecrire_champ(s, ",\"rang\":", c.rang);
  ecrire_champ(s, ",\"options\":", c.options);
  s += '}';
}

void ecrire_json(std::string& s, const FichePouvoir& f) {
  ecrire_champ(s, "{\"id\":", f.id);
  ecrire_champ(s, ",\"systeme_id\":", f.systeme_id);
  ecrire_champ(s, ",\"rubrique_id\":", f.rubrique_id);
  ecrire_champ(s, ",\"nom\":", f.nom);
  ecrire_champ(s, ",\"fiche_id\":", f.fiche_id);
  ecrire_champ(s, ",\"porteurs\":", f.porteurs);
  s += ",\"valeurs\":";
  ecrire_json(s, f.valeurs);
  ecrire_champ(s, ",\"a_image\":", f.a_image);
  ecrire_champ(s, ",\"rang\":", f.rang);
  ecrire_champ(s, ",\"embleme\":", f.embleme);
  s += '}';
}

}  // namespace zarn
