/*
 * Both appenders count the line's characters, not its bytes, and leave the text untouched when
 * they return false.
 */
#include "serveur/communs/texte_borne.hpp"

#include "types/utf8.hpp"

namespace zarn {

namespace {

bool ajouter(TexteBorne& borne, std::string_view ligne, std::size_t compte) {
  if (compte + 1 > reste(borne)) return false;
  borne.texte += ligne;
  borne.texte += '\n';
  borne.utilises += compte + 1;
  return true;
}

}  // namespace

bool ajouter_ligne_bornee(TexteBorne& borne, std::string_view ligne) {
  return ajouter(borne, ligne, utf8::nombre_caracteres(ligne));
}

bool ajouter_ligne_plafonnee(TexteBorne& borne, std::string_view ligne, std::size_t plafond) {
  const std::size_t compte = utf8::nombre_caracteres(ligne);
  // With 90 used, a 9-character line brings the total to 100: a `plafond` of 99 refuses it,
  // whatever `limite` allows.
  if (borne.utilises + compte + 1 > plafond) return false;
  return ajouter(borne, ligne, compte);
}

}  // namespace zarn
