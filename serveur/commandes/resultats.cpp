/*
 * Builds the common outcome and the missing-argument refusal, and joins notes so that an absent
 * one leaves no stray space.
 */
#include "serveur/commandes/resultats.hpp"

#include "serveur/outils_agent/arguments.hpp"

namespace zarn::commandes {

std::optional<std::string> joindre_notes(std::optional<std::string> a, std::optional<std::string> b) {
  if (a && b) return *a + " " + *b;
  return a ? a : b;
}

Resultat<std::string> argument_requis(const json::Json& arguments, std::initializer_list<std::string_view> cles,
                                      std::string_view description) {
  if (auto texte = agent::argument_texte(arguments, cles)) return *texte;
  return refus("Il manque " + std::string(description) + ".");
}

ResultatAction fait(std::string nom, std::optional<std::string> ou, std::optional<std::string> lien,
                    std::optional<std::string> note) {
  // The record takes the note before the link, the reverse of the parameters; both are optional
  // strings, so a swap would compile unnoticed.
  return ResultatAction{std::move(nom),  std::move(ou),    std::move(note),
                        std::move(lien), EtatAction::fait, std::nullopt};
}

}  // namespace zarn::commandes
