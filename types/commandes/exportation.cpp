/*
 * Turns the whole command vocabulary into one JSON value: screens, verbs, object kinds, empty
 * words and commands. vocabulaire_commandes_json walks each table in its own order and leaves the
 * shape of each entry to the small helpers above it. Commands refer to screens and kinds by
 * number, and the lists of screens and objects in the same value tell what those numbers mean.
 */
#include "types/commandes/exportation.hpp"

#include <variant>

#include "types/commandes/catalogue.hpp"
#include "types/commandes/ecrans.hpp"
#include "types/commandes/forme.hpp"

namespace zarn {

namespace {

using J = json::JsonOrdonne;

// There is no default case, so a compiler can warn when a new GenreParam has no name here. A value
// outside the enumeration falls through to "texte".
std::string_view nom_genre_param(GenreParam g) {
  switch (g) {
    case GenreParam::texte: return "texte";
    case GenreParam::texte_long: return "texte_long";
    case GenreParam::nombre: return "nombre";
    case GenreParam::objet: return "objet";
    case GenreParam::choix: return "choix";
  }
  return "texte";
}

// Each pair becomes an array of two strings, which keeps the order of the list and any repeated
// key; an object keyed by the first string could not hold both.
J paires(const std::vector<std::pair<std::string, std::string>>& liste) {
  J tableau = J::array();
  for (const auto& [a, b] : liste) tableau.push_back(J::array({a, b}));
  return tableau;
}

// genre is written for every action and tells the reader which other keys to expect: "modifier"
// comes with champ and objet, the other verbs with objet alone. A new alternative of the variant
// needs a branch here too, as this chain still compiles without one and would export nothing but
// the genre.
J action_json(const ActionCommande& action) {
  J a = J::object();
  a["genre"] = nom_genre_action(genre_action(action));
  if (const auto* x = std::get_if<ActionObjet>(&action)) {
    a["objet"] = x->objet;
  } else if (const auto* x = std::get_if<ActionModifier>(&action)) {
    a["champ"] = x->champ;
    a["objet"] = x->objet;
  } else if (const auto* x = std::get_if<ActionAller>(&action)) {
    a["route"] = x->route;
  } else if (const auto* x = std::get_if<ActionRepondre>(&action)) {
    a["mission"] = x->mission;
    a["question"] = x->question;
  } else if (const auto* x = std::get_if<ActionReglage>(&action)) {
    a["reglage"] = x->reglage;
    a["valeur"] = x->valeur;
  } else if (const auto* x = std::get_if<ActionOperation>(&action)) {
    a["operation"] = x->operation;
  } else if (const auto* x = std::get_if<ActionOutil>(&action)) {
    a["outil"] = x->outil;
    a["renommes"] = paires(x->renommes);
    a["fixes"] = paires(x->fixes);
  }
  return a;
}

// The kind index and the list of choices are written only for the genre that uses them. A text
// parameter therefore does not show its filler index 0, which would read as a real kind.
J param_json(const ParamCommande& p) {
  J sorte = J::object();
  sorte["genre"] = nom_genre_param(p.sorte.genre);
  if (p.sorte.genre == GenreParam::objet) sorte["objet"] = p.sorte.objet;
  if (p.sorte.genre == GenreParam::choix) sorte["choix"] = p.sorte.choix;
  return J{{"cle", p.cle}, {"nom_fr", p.nom_fr}, {"nom_en", p.nom_en}, {"sorte", sorte}, {"requis", p.requis}};
}

// Parameters keep the order of the command. ecran is written as a number, to be matched with
// "valeur" in the list of screens.
J commande_json(const CommandeAgent& c) {
  J params = J::array();
  for (const ParamCommande& p : c.params) params.push_back(param_json(p));
  return J{{"nom", c.nom},
           {"libelle_fr", c.libelle_fr},
           {"libelle_en", c.libelle_en},
           {"params", params},
           {"exemple", c.exemple},
           {"recherche", c.recherche},
           {"action", action_json(c.action)},
           {"destructif", c.destructif},
           {"lecture_seule", c.lecture_seule},
           {"ecran", static_cast<int>(c.ecran)}};
}

J objet_json(const ObjetAgent& o) {
  J champs = J::array();
  for (const ChampObjet& f : o.champs) {
    champs.push_back(J{{"cle", f.cle},
                       {"nom_fr", f.nom_fr},
                       {"nom_en", f.nom_en},
                       {"mots", f.mots},
                       {"texte_long", f.texte_long},
                       {"nombre", f.nombre}});
  }
  // Both branches of the conditional for parent are wrapped in J because they need one common
  // type; a kind without a parent gets null there. index_parent is written as it stands, so in
  // that case it holds the AUCUN_PARENT marker and not a position.
  return J{{"index", o.index},
           {"cle", o.cle},
           {"nom_fr", o.nom_fr},
           {"nom_en", o.nom_en},
           {"article_fr", o.article_fr},
           {"champs", champs},
           {"mots", o.mots},
           {"exemple", o.exemple},
           {"parent", o.parent ? J(*o.parent) : J(nullptr)},
           {"index_parent", o.index_parent},
           {"ecran", static_cast<int>(o.ecran)},
           {"renommable", o.renommable},
           {"dupliquable", o.dupliquable},
           {"deplacable", o.deplacable}};
}

}  // namespace

json::JsonOrdonne vocabulaire_commandes_json() {
  J ecrans = J::array();
  // Counts through the values themselves, which requires GenreEcran to run from 0 without gaps and
  // MOTS_ECRAN to follow the same order.
  for (std::size_t k = 0; k < NOMBRE_ECRANS; ++k) {
    ecrans.push_back(J{{"valeur", k}, {"nom", nom_ecran(static_cast<GenreEcran>(k))}, {"mots", MOTS_ECRAN[k]}});
  }
  J verbes = J::array();
  for (VerbeCommande v : VERBES) {
    verbes.push_back(J{{"valeur", static_cast<int>(v)}, {"nom", nom_verbe(v)}, {"mots", mots_verbe(v)}});
  }
  J objets = J::array();
  for (const ObjetAgent& o : OBJETS_AGENT) objets.push_back(objet_json(o));
  J vides = J::array();
  for (std::string_view m : MOTS_VIDES) vides.push_back(m);
  J commandes = J::array();
  // The first use of the catalogue builds it; the loop then copies from the shared commands and
  // leaves them unchanged.
  for (const CommandeAgent& c : catalogue_commandes()) commandes.push_back(commande_json(c));
  return J{{"ecrans", ecrans}, {"verbes", verbes}, {"objets", objets}, {"mots_vides", vides}, {"commandes", commandes}};
}

}  // namespace zarn
