/*
 * Writes a row change as JSON at the end of a caller's string, and reads one back into a
 * Changement. The two writers share the same beginning and end, and differ in whether the columns
 * come from the change or from text already written. Reading goes from text to a JSON value to a
 * change, and a failure at either step comes back with the cause PaquetIllisible.
 */
#include "noyau/synchro/changement.hpp"

#include "types/json_champs.hpp"

namespace zarn::synchro {

namespace {

// Room enough for the text when no value needs an escape: a picture's text is never moved as the
// change's text grows.
std::size_t taille_prevue(const Changement& ch) {
  // The constants stand for keys, quotes and punctuation: 160 for the fixed part, 24 per column,
  // 12 more for a text inside an object. This is an estimate, not a limit: if escapes make the
  // text longer, the string simply grows again.
  std::size_t n =
      160 + ch.table.size() + ch.uuid.size() + ch.hlc.size() + ch.remplace.size() + ch.base.size() + ch.rang.size();
  for (const auto& [nom, valeur] : ch.colonnes) {
    n += nom.size() + 24;
    if (valeur.is_string())
      n += valeur.get_ref<const std::string&>().size();
    else if (valeur.is_object())
      for (const auto& v : valeur)
        if (v.is_string()) n += v.get_ref<const std::string&>().size() + 12;
  }
  return n;
}

// {"b64": text} written in place; any other value through the writer.
void ajouter_valeur(std::string& s, const json::Json& valeur) {
  // The shortcut applies to an object whose single key is "b64" with a text value. An object with
  // a second key, or a "b64" that is not a text, goes to the writer so that nothing in it is lost.
  if (valeur.is_object() && valeur.size() == 1)
    if (const auto it = valeur.find("b64"); it != valeur.end() && it->is_string()) {
      s += "{\"b64\":";
      json::ajouter_texte(s, it->get_ref<const std::string&>());
      s += '}';
      return;
    }
  s += json::ecrire(valeur);
}

}  // namespace

namespace {

// Everything before the columns' object, and everything after it.
void ajouter_debut(std::string& s, const Changement& ch) {
  // Stops right after the colon of "colonnes": the caller must append a complete object before
  // calling ajouter_fin, or the text is not JSON.
  s += "{\"table\":";
  json::ajouter_texte(s, ch.table);
  s += ",\"uuid\":";
  json::ajouter_texte(s, ch.uuid);
  s += ",\"hlc\":";
  json::ajouter_texte(s, ch.hlc);
  s += ch.efface ? ",\"efface\":true" : ",\"efface\":false";
  s += ",\"colonnes\":";
}

void ajouter_fin(std::string& s, const Changement& ch) {
  // An empty text or a false flag is left out, and changement_de_json gives the same default for
  // the missing key, so the change reads back equal.
  if (!ch.remplace.empty()) {
    s += ",\"remplace\":";
    json::ajouter_texte(s, ch.remplace);
  }
  if (!ch.base.empty()) {
    s += ",\"base\":";
    json::ajouter_texte(s, ch.base);
  }
  if (!ch.rang.empty()) {
    s += ",\"rang\":";
    json::ajouter_texte(s, ch.rang);
  }
  if (ch.redatee) s += ",\"redatee\":true";
  if (ch.garde) s += ",\"garde\":true";
  s += '}';
}

}  // namespace

void ajouter_changement(std::string& s, const Changement& ch) {
  s.reserve(s.size() + taille_prevue(ch));
  ajouter_debut(s, ch);
  s += '{';
  bool premier = true;
  for (const auto& [nom, valeur] : ch.colonnes) {
    if (!premier) s += ',';
    premier = false;
    json::ajouter_texte(s, nom);
    s += ':';
    ajouter_valeur(s, valeur);
  }
  s += '}';
  ajouter_fin(s, ch);
}

void ajouter_changement(std::string& s, const Changement& ch, std::string_view colonnes) {
  s.reserve(s.size() + taille_prevue(ch) + colonnes.size());
  ajouter_debut(s, ch);
  // Inserted unchecked, so it must be a whole JSON object with its braces, "{}" when there are no
  // columns.
  s += colonnes;
  ajouter_fin(s, ch);
}

std::string ecrire_changement(const Changement& ch) {
  std::string s;
  ajouter_changement(s, ch);
  return s;
}

Resultat<Changement> changement_de_json(json::Json&& valeur) {
  // A bad field does not stop the reading: the verdict comes from champs.fin at the end, and `ch`
  // must not be used before it.
  json::Champs champs(valeur);
  Changement ch;
  ch.table = champs.texte("table");
  ch.uuid = champs.texte("uuid");
  ch.hlc = champs.texte("hlc");
  ch.efface = champs.booleen_ou("efface", false);
  ch.remplace = champs.texte_ou("remplace");
  ch.base = champs.texte_ou("base");
  ch.rang = champs.texte_ou("rang");
  ch.redatee = champs.booleen_ou("redatee", false);
  ch.garde = champs.booleen_ou("garde", false);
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
