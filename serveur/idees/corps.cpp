/*
 * Turns request bodies into plain values: objet_ou_positions gets the member names in the order a
 * positional array follows, Champs takes each member out, and fin hands back either the finished
 * value or an error text.
 */
#include "serveur/idees/corps.hpp"

#include "serveur/communs/rangement.hpp"
#include "types/essai.hpp"
#include "types/json_champs.hpp"

namespace zarn {

tl::expected<std::string, std::string> lire_nouvelle_idee(const json::Json& corps) {
  const auto objet = TRY(json::objet_ou_positions(corps, {"texte"}));
  json::Champs champs(objet);
  auto texte = champs.texte("texte");
  return champs.fin(std::move(texte));
}

tl::expected<NouvelleFiche, std::string> lire_nouvelle_fiche(const json::Json& corps) {
  const auto objet = TRY(json::objet_ou_positions(corps, {"nom", "genre"}));
  json::Champs champs(objet);
  NouvelleFiche f;
  f.nom = champs.texte("nom");
  f.genre = genre_membre(champs, "genre");
  return champs.fin(std::move(f));
}

}  // namespace zarn
