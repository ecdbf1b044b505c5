#pragma once
// The JSON body that every power route answers: one object of 16 keys, written in one pass from
// the loaded records into one buffer (a state can carry hundreds of emblem pictures, so no
// intermediate document), every record whole and every list in the order it was loaded. Each
// record has its ecrire_json (types/json_direct.hpp): a route that answers one system, the power
// agent's proposals or a world document's values writes them with the same functions.
#include <string>

#include "types/pouvoir/etat.hpp"

namespace zarn {

std::string ecrire_corps_pouvoir(const EtatPouvoir& etat);

void ecrire_json(std::string& s, const Interaction& i);
void ecrire_json(std::string& s, const PropositionPouvoir& p);
void ecrire_json(std::string& s, const PersoPouvoir& p);
void ecrire_json(std::string& s, const ChapitrePouvoir& c);
void ecrire_json(std::string& s, const LoreMagie& l);
namespace alerte {
// One warning: "sorte" first, then the kind's own keys. Beside the kinds, where argument lookup
// finds it for a list of warnings.
void ecrire_json(std::string& s, const Alerte& alerte);
}  // namespace alerte

}  // namespace zarn
