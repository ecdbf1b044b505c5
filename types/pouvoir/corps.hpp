#pragma once
// The JSON body that every power route answers: one object of 16 keys, written in one pass from
// the loaded records into one buffer (a state can carry hundreds of emblem pictures, so no
// intermediate document), every record whole and every list in the order it was loaded. Each
// record has its one mapping (types/json_enregistrement.hpp): a route that answers one system or
// the power agent's proposals builds them from the same mappings.
#include <string>

#include "types/pouvoir/etat.hpp"

namespace zarn {

std::string ecrire_corps_pouvoir(const EtatPouvoir& etat);

void champs_json(EcrivainJson& e, const EtatPouvoir& etat);
void champs_json(EcrivainJson& e, const Interaction& i);
void champs_json(EcrivainJson& e, const PropositionPouvoir& p);
void champs_json(EcrivainJson& e, const PersoPouvoir& p);
void champs_json(EcrivainJson& e, const ChapitrePouvoir& c);
void champs_json(EcrivainJson& e, const LoreMagie& l);
namespace alerte {
using zarn::ecrire_json;
using zarn::to_json;
// One warning: "sorte" first, then the kind's own keys. Beside the kinds, where argument lookup
// finds it for a list of warnings.
void champs_json(EcrivainJson& e, const Alerte& alerte);
}  // namespace alerte

}  // namespace zarn
