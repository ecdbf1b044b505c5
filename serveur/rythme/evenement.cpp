/*
 * Builds the JSON text of one rhythm event, a state returning early so that only beats reach the
 * number formatting.
 */
#include "serveur/rythme/evenement.hpp"

#include <charconv>

#include "types/json.hpp"

namespace zarn::rythme {

std::string json_evenement_rythme(const EvenementRythme& e) {
  std::string s;
  if (e.est_etat()) {
    s = R"({"t":"etat","etat":)";
    json::ajouter_texte(s, e.etat);
    s += '}';
    return s;
  }
  char chiffres[32];
  const auto r = std::to_chars(chiffres, chiffres + sizeof chiffres, e.f);
  std::string_view f(chiffres, static_cast<std::size_t>(r.ptr - chiffres));
  s = R"({"t":"bat","f":)";
  s += f;
  // to_chars gives "1" for 1.0f, which becomes "1.0"; 0.25 or 1e-05 stays as written.
  if (f.find_first_of(".e") == std::string_view::npos) s += ".0";
  s += R"(,"gros":)";
  s += e.gros ? "true" : "false";
  s += '}';
  return s;
}

}  // namespace zarn::rythme
