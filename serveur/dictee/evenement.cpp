/*
 * Turns dictation events into JSON text and maps free text onto two closed vocabularies, languages
 * and error codes. The views returned by the lookups point at string literals, not at their
 * arguments, so a caller may keep them after its own text is gone.
 */
#include "serveur/dictee/evenement.hpp"

#include <charconv>
#include <cmath>

#include "types/json.hpp"

namespace zarn::dictee {

namespace {

constexpr std::string_view CODES[] = {
    "rien",         "langue_absente", "quota",        "confidentialite", "hors_ligne",
    "micro_refuse", "micro_absent",   "micro_occupe", "moteur_absent",   "echec",
};

}  // namespace

std::string_view nom_type_evenement(TypeEvenement t) {
  switch (t) {
    case TypeEvenement::Pret: return "pret";
    case TypeEvenement::Partiel: return "partiel";
    case TypeEvenement::Final: return "final";
    case TypeEvenement::Niveau: return "niveau";
    case TypeEvenement::Fin: return "fin";
    case TypeEvenement::Erreur: break;
  }
  return "erreur";
}

std::string json_evenement_dictee(const EvenementDictee& e) {
  std::string s = R"({"session":)";
  s += std::to_string(e.session);
  s += R"(,"type":")";
  s += nom_type_evenement(e.type);
  s += '"';
  if (e.texte) {
    s += R"(,"texte":)";
    json::ajouter_texte(s, *e.texte);
  }
  if (e.niveau) {
    s += R"(,"niveau":)";
    // JSON has no spelling for infinity or NaN, which to_chars would write as words. For a finite
    // level it gives the shortest text that reads back as the same float: one half is written 0.5.
    if (std::isfinite(*e.niveau)) {
      char chiffres[32];
      const auto r = std::to_chars(chiffres, chiffres + sizeof chiffres, *e.niveau);
      s.append(chiffres, r.ptr);
    } else {
      s += "null";
    }
  }
  if (e.code) {
    s += R"(,"code":)";
    json::ajouter_texte(s, *e.code);
  }
  if (e.ms) {
    s += R"(,"ms":)";
    s += std::to_string(*e.ms);
  }
  s += '}';
  return s;
}

std::string_view langue_moteur(std::string_view langue) {
  if (langue.size() < 2) return "fr";
  if (langue.size() > 2 && (static_cast<unsigned char>(langue[2]) & 0xC0) == 0x80) return "fr";
  char deux[2];
  for (int i = 0; i < 2; ++i) {
    const char c = langue[static_cast<std::size_t>(i)];
    deux[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  const std::string_view d(deux, 2);
  // Returns the literal and not `d`, which views a local array that dies here. "EN-us" gives "en";
  // "nl" matches nothing and falls to "fr".
  for (std::string_view l : {"en", "es", "pt", "de", "it"})
    if (d == l) return l;
  return "fr";
}

std::string_view nom_code_erreur(std::string_view code) {
  for (std::string_view c : CODES)
    if (c == code) return c;
  return CODE_ECHEC;
}

}  // namespace zarn::dictee
