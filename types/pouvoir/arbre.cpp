#include "types/pouvoir/arbre.hpp"

#include "types/casse.hpp"
#include "types/json.hpp"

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

void ajouter_valeurs(std::string& sortie, const ValeursPouvoir& valeurs) {
  json::ecrire_objet(sortie, [&](json::ObjetJson& o) {
    for (const auto& [cle, valeur] : valeurs) json::ajouter_texte(o.cle(cle), valeur);
  });
}

void ajouter_niveau(std::string& sortie, const NiveauRubrique& n) {
  json::ecrire_objet(sortie, [&](json::ObjetJson& o) {
    json::ajouter_entier(o.cle("id"), n.id);
    json::ajouter_entier(o.cle("systeme_id"), n.systeme_id);
    json::ajouter_entier(o.cle("rang"), n.rang);
    json::ajouter_texte(o.cle("nom"), n.nom);
  });
}

void ajouter_rubrique(std::string& sortie, const Rubrique& r) {
  json::ecrire_objet(sortie, [&](json::ObjetJson& o) {
    json::ajouter_entier(o.cle("id"), r.id);
    json::ajouter_entier(o.cle("systeme_id"), r.systeme_id);
    json::ajouter_id(o.cle("parent_id"), r.parent_id);
    json::ajouter_texte(o.cle("nom"), r.nom);
    json::ajouter_texte(o.cle("regle"), r.regle);
    json::ajouter_entier(o.cle("rang"), r.rang);
    ajouter_valeurs(o.cle("valeurs"), r.valeurs);
    ajouter_embleme(o.cle("embleme"), r.embleme);
    json::ajouter_booleen(o.cle("a_image"), r.a_image);
  });
}

void ajouter_champ_fiche(std::string& sortie, const ChampFiche& c) {
  json::ecrire_objet(sortie, [&](json::ObjetJson& o) {
    json::ajouter_entier(o.cle("id"), c.id);
    json::ajouter_entier(o.cle("systeme_id"), c.systeme_id);
    json::ajouter_texte(o.cle("cle"), c.cle);
    json::ajouter_texte(o.cle("nom"), c.nom);
    json::ajouter_texte(o.cle("sorte"), cle(c.sorte));
    json::ajouter_entier(o.cle("rang"), c.rang);
    json::ecrire_tableau(o.cle("options"), c.options,
                         [](std::string& out, const std::string& t) { json::ajouter_texte(out, t); });
  });
}

void ajouter_fiche_pouvoir(std::string& sortie, const FichePouvoir& f) {
  json::ecrire_objet(sortie, [&](json::ObjetJson& o) {
    json::ajouter_entier(o.cle("id"), f.id);
    json::ajouter_entier(o.cle("systeme_id"), f.systeme_id);
    json::ajouter_id(o.cle("rubrique_id"), f.rubrique_id);
    json::ajouter_texte(o.cle("nom"), f.nom);
    json::ajouter_id(o.cle("fiche_id"), f.fiche_id);
    json::ajouter_ids(o.cle("porteurs"), f.porteurs);
    ajouter_valeurs(o.cle("valeurs"), f.valeurs);
    json::ajouter_booleen(o.cle("a_image"), f.a_image);
    json::ajouter_entier(o.cle("rang"), f.rang);
    ajouter_embleme(o.cle("embleme"), f.embleme);
  });
}

}  // namespace zarn
