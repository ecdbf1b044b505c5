/*
 * Tries a fixed list of phrases, then a keyword before a colon, then the clause parser; the first
 * reading that matches is the only one used, so their order decides the result.
 */
#include "serveur/agent/comprehension.hpp"

#include <array>
#include <string>
#include <utility>

#include "serveur/commandes/analyse.hpp"
#include "types/casse.hpp"
#include "types/commandes/forme.hpp"

namespace zarn::agent {

namespace {

// Searched in the normalised message, so a new entry must be spelled the way normaliser_commande
// writes it, without apostrophes or accents.
constexpr std::array<std::string_view, 6> OU_J_EN_SUIS{"ou j en suis", "ou en suis je",  "ou on en est",
                                                       "where am i",   "etat du projet", "ou en est le projet"};

constexpr std::array<std::pair<std::string_view, std::string_view>, 3> PREFIXES{
    {{"note", "noter_idee"}, {"retiens", "retenir"}, {"remember", "retenir"}}};

ComprehensionLocale une_action(json::Json action) {
  ComprehensionLocale r;
  r.actions.push_back(std::move(action));
  r.entiere = true;
  return r;
}

}  // namespace

ComprehensionLocale comprendre_localement(std::string_view message) {
  const std::string forme = normaliser_commande(message);
  for (std::string_view phrase : OU_J_EN_SUIS)
    if (forme.find(phrase) != std::string::npos) return une_action(json::Json{{"outil", "etat_projet"}});

  // Only the first colon splits: "note : Rin : le duel" keeps "Rin : le duel" as its text. The
  // text is cut from the raw message, so its accents and capitals survive.
  if (const auto deux_points = message.find(':'); deux_points != std::string_view::npos) {
    const std::string tete = normaliser_commande(message.substr(0, deux_points));
    const std::string_view reste = retirer_blancs_unicode(message.substr(deux_points + 1));
    for (const auto& [mot, outil] : PREFIXES) {
      const std::string m(mot);
      // With nothing after the colon no action is made, and the whole message goes on to the
      // clause parser.
      if (!reste.empty() && (tete == m || tete == m + " l idee" || tete == m + " cette idee"))
        return une_action(json::Json{{"outil", outil}, {"texte", std::string(reste)}});
    }
  }

  auto lus = commandes::lire_ordres_un_par_un(message);
  return ComprehensionLocale{std::move(lus.actions), lus.entiers};
}

}  // namespace zarn::agent
