#pragma once
// What the agent's tools give back: an outcome, or a refusal sentence carried as Erreur::refuse
// (every other Erreur reaches the author through its message, as the runner words it).
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "noyau/erreur.hpp"
#include "serveur/outils_agent/outils.hpp"
#include "types/json.hpp"

namespace zarn::commandes {

using agent::EtatAction;
using agent::ResultatAction;
using LieuVu = agent::EndroitAction;

using ResultatOutil = Resultat<ResultatAction>;

inline Echec refus(std::string phrase) { return Echec(Erreur::refuse(std::move(phrase))); }

// "« {} »" around a text, as every sentence here quotes a name.
inline std::string entre_guillemets(std::string_view texte) { return "« " + std::string(texte) + " »"; }

// Two notes joined by one space; either alone when the other is missing.
std::optional<std::string> joindre_notes(std::optional<std::string> a, std::optional<std::string> b);
inline void ajouter_note(ResultatAction& r, std::optional<std::string> note) {
  r.note = joindre_notes(std::move(r.note), std::move(note));
}

// The text under the first key that gives one, or the refusal "Il manque {description}.".
Resultat<std::string> argument_requis(const json::Json& arguments, std::initializer_list<std::string_view> cles,
                                      std::string_view description);

ResultatAction fait(std::string nom, std::optional<std::string> ou = std::nullopt,
                    std::optional<std::string> lien = std::nullopt, std::optional<std::string> note = std::nullopt);

}  // namespace zarn::commandes
