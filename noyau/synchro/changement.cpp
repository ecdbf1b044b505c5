#include "noyau/synchro/changement.hpp"

#include "types/json_champs.hpp"

namespace zarn::synchro {

void ajouter_changement(std::string& s, const Changement& ch) {
  s += "{\"table\":";
  json::ajouter_texte(s, ch.table);
  s += ",\"uuid\":";
  json::ajouter_texte(s, ch.uuid);
  s += ",\"hlc\":";
  json::ajouter_texte(s, ch.hlc);
  s += ch.efface ? ",\"efface\":true" : ",\"efface\":false";
  s += ",\"colonnes\":{";
  bool premier = true;
  for (const auto& [nom, valeur] : ch.colonnes) {
    if (!premier) s += ',';
    premier = false;
    json::ajouter_texte(s, nom);
    s += ':';
    s += json::ecrire(valeur);
  }
  s += "}}";
}

std::string ecrire_changement(const Changement& ch) {
  std::string s;
  ajouter_changement(s, ch);
  return s;
}

Resultat<Changement> changement_de_json(json::Json&& valeur) {
  json::Champs champs(valeur);
  Changement ch;
  ch.table = champs.texte("table");
  ch.uuid = champs.texte("uuid");
  ch.hlc = champs.texte("hlc");
  ch.efface = champs.booleen_ou("efface", false);
  if (const json::Json* colonnes = champs.facultatif("colonnes")) {
    if (!colonnes->is_object())
      champs.refuser("« colonnes » doit être un objet");
    else
      // The value is this function's own: its columns are moved, not copied.
      for (auto& [nom, v] : valeur.find("colonnes")->items()) ch.colonnes.emplace(nom, std::move(v));
  }
  auto lu = champs.fin(std::move(ch));
  if (!lu) return Echec(Erreur::synchro(std::move(lu.error()), CauseSynchro::PaquetIllisible));
  return std::move(*lu);
}

Resultat<Changement> lire_changement(std::string_view texte) {
  auto valeur = json::lire(texte);
  if (!valeur) return Echec(Erreur::synchro(std::move(valeur.error()), CauseSynchro::PaquetIllisible));
  return changement_de_json(std::move(*valeur));
}

}  // namespace zarn::synchro
