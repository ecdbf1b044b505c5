/*
 * Builds articles, plurals and contractions by looking only at the first or last letters of a
 * noun, with no dictionary. defini_fr turns an indefinite article into a definite one, de_fr
 * contracts the result, and phrase_champ_fr chains both to fill a field's sentence.
 */
#include "types/commandes/grammaire.hpp"

#include <algorithm>

namespace zarn {

namespace {

// A French noun that elides its article: a vowel, accented or not (no kind starts with an h).
bool voyelle_fr(std::string_view mot) {
  // Prefixes are compared as strings because an accented vowel takes two bytes in UTF-8, which a
  // test on the first char would miss.
  for (std::string_view v : {"a", "e", "i", "o", "u", "é", "è", "ê", "â", "î", "ô"})
    if (mot.starts_with(v)) return true;
  return false;
}

std::string remplacer_premier(std::string texte, std::string_view quoi, std::string_view par) {
  const auto i = texte.find(quoi);
  if (i != std::string::npos) texte.replace(i, quoi.size(), par);
  return texte;
}

}  // namespace

std::string un_en(std::string_view nom) {
  const bool voyelle = !nom.empty() && std::string_view("aeiouAEIOU").find(nom.front()) != std::string_view::npos;
  return (voyelle ? "an " : "a ") + std::string(nom);
}

std::string pluriel_en(std::string_view nom) {
  // Without a parenthesis find gives npos, and min brings it back to the full length, so the
  // suffix added at the end is empty.
  const std::size_t fin = std::min(nom.find(" ("), nom.size());
  const std::string_view tete = nom.substr(0, fin);
  std::string pluriel(tete);
  // A y after a consonant becomes "ies" ("story", "stories") while "day" gives "days"; the size
  // test protects the look at the letter before it.
  if (tete.ends_with("s") || tete.ends_with("x") || tete.ends_with("z") || tete.ends_with("ch") || tete.ends_with("sh"))
    pluriel += "es";
  else if (tete.size() > 1 && tete.ends_with("y") &&
           std::string_view("aeiou").find(tete[tete.size() - 2]) == std::string_view::npos)
    pluriel = std::string(tete.substr(0, tete.size() - 1)) + "ies";
  else
    pluriel += "s";
  return pluriel + std::string(nom.substr(fin));
}

std::string defini_fr(const ObjetAgent& o) {
  std::string_view nom = o.article_fr;
  bool feminin = false;
  if (nom.starts_with("une ")) {
    nom.remove_prefix(4);
    feminin = true;
  } else if (nom.starts_with("un ")) {
    nom.remove_prefix(3);
  }
  if (voyelle_fr(nom)) return "l'" + std::string(nom);
  return (feminin ? "la " : "le ") + std::string(nom);
}

// "la " and "l'" fall through to a plain "de", which is right for both.
std::string de_fr(std::string_view groupe) {
  if (groupe.starts_with("le ")) return "du " + std::string(groupe.substr(3));
  if (groupe.starts_with("les ")) return "des " + std::string(groupe.substr(4));
  return "de " + std::string(groupe);
}

std::string pluriel_fr(std::string_view mot) {
  if (mot.ends_with("s") || mot.ends_with("x") || mot.ends_with("z")) return std::string(mot);
  if (mot.ends_with("au") || mot.ends_with("eu")) return std::string(mot) + "x";
  return std::string(mot) + "s";
}

std::string phrase_champ_fr(const ChampObjet& champ, const ObjetAgent& o) {
  const std::string objet = defini_fr(o) + " " + std::string(o.exemple);
  std::string phrase(champ.phrase_fr);
  // "de {}" must be tried before the bare "{}", or "le personnage" would be inserted after an
  // uncontracted "de".
  if (phrase.find("de {}") != std::string::npos) return remplacer_premier(std::move(phrase), "de {}", de_fr(objet));
  return remplacer_premier(std::move(phrase), "{}", objet);
}

}  // namespace zarn
