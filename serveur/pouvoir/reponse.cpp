/*
 * Answers early when the result holds an error, so the state is dereferenced only when there is
 * one.
 */
#include "serveur/pouvoir/reponse.hpp"

#include "types/pouvoir/corps.hpp"

namespace zarn {

ReponseHttp ecrire_etat_pouvoir(const Resultat<EtatPouvoir>& resultat) {
  if (!resultat) return reponse_erreur(resultat.error());
  return reponse_json_texte(ecrire_corps_pouvoir(*resultat));
}

}  // namespace zarn
