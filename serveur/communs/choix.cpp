/*
 * Turns the list of choices kept with an exchange into JSON text and back. Reading parses the
 * text, checks that it is a list, then builds the choices one element at a time; writing puts each
 * choice in an ordered array, which becomes the text.
 */
#include "serveur/communs/choix.hpp"

#include "types/json_champs.hpp"

namespace zarn::agent {

void champs_json(EcrivainJson& e, const ChoixAgent& choix) {
  // The actions are plain JSON values, carried over as ordered ones.
  json::JsonOrdonne actions = json::JsonOrdonne::array();
  for (const auto& a : choix.actions) actions.push_back(json::JsonOrdonne(a));
  e("libelle", choix.libelle);
  e("exact", choix.exact);
  e("actions", actions);
}

namespace {

// Both stored shapes are first brought to one object: ["Oui", true, []] reads as libelle "Oui",
// exact true and no actions.
tl::expected<ChoixAgent, std::string> lire_un_choix(const json::Json& valeur) {
  auto objet = json::objet_ou_positions(valeur, {"libelle", "exact", "actions"});
  if (!objet) return tl::unexpected(std::move(objet.error()));
  if (!objet->is_object()) return tl::unexpected(std::string("un choix est un objet ou une liste"));
  json::Champs champs(*objet);
  ChoixAgent choix;
  choix.libelle = champs.texte("libelle");
  choix.exact = champs.booleen_ou("exact", false);
  if (const json::Json* actions = champs.requis("actions")) {
    if (actions->is_array())
      choix.actions.assign(actions->begin(), actions->end());
    else
      champs.refuser("« actions » doit être une liste");
  }
  return champs.fin(std::move(choix));
}

}  // namespace

tl::expected<std::vector<ChoixAgent>, std::string> lire_choix(std::string_view texte) {
  auto j = json::lire(texte);
  if (!j) return tl::unexpected(std::move(j.error()));
  if (!j->is_array()) return tl::unexpected(std::string("les choix sont une liste"));
  std::vector<ChoixAgent> liste;
  // One bad element fails the whole list with its error, so a caller never gets part of it.
  for (const auto& element : *j) {
    auto choix = lire_un_choix(element);
    if (!choix) return tl::unexpected(std::move(choix.error()));
    liste.push_back(std::move(*choix));
  }
  return liste;
}

std::string ecrire_choix(const std::vector<ChoixAgent>& choix) {
  json::JsonOrdonne liste = json::JsonOrdonne::array();
  for (const auto& c : choix) liste.push_back(json::JsonOrdonne(c));
  return json::ecrire(liste);
}

}  // namespace zarn::agent
