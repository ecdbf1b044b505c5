#pragma once
// The JSON body that every power route answers: one object of 16 keys, written in one pass from
// the loaded records into one buffer (a state can carry hundreds of emblem pictures, so no
// intermediate document), every record whole and every list in the order it was loaded.
#include <string>
#include <string_view>
#include <vector>

#include "types/json.hpp"
#include "types/pouvoir/etat.hpp"

namespace zarn {

std::string ecrire_corps_pouvoir(const EtatPouvoir& etat);

// The key "propositions" and the list (the power agent's reply embeds it too).
void ecrire_propositions(json::ObjetJson& objet, const std::vector<PropositionPouvoir>& propositions);
// A key and a text map (the world document writes its own keys with it).
void ecrire_valeurs(json::ObjetJson& objet, std::string_view cle, const ValeursPouvoir& valeurs);
// One warning: "sorte" first, then the kind's own keys.
void ajouter_alerte(std::string& sortie, const Alerte& alerte);

}  // namespace zarn
