#pragma once
// The world document: one compact JSON object of eight keys in a fixed order, written in one
// pass since the map inside it alone can weigh two megabytes.
#include <string>

#include "serveur/univers/univers.hpp"
#include "types/json_enregistrement.hpp"

namespace zarn::univers {

using zarn::ecrire_json;
using zarn::to_json;

// {"id","genre","nom","resume","champs","secret","couleur"}; champs as an object of texts in the
// map's (byte) order.
void champs_json(EcrivainJson& e, const FicheLore& f);
void champs_json(EcrivainJson& e, const LienLore& l);
void champs_json(EcrivainJson& ecr, const EreLore& e);
void champs_json(EcrivainJson& ecr, const EvenementLore& e);
// {"sorte": kind, then the kind's own keys}
void champs_json(EcrivainJson& e, const Incoherence& i);

// fiches, liens, eres, evenements, carte, images, monde, incoherences. Written by hand around the
// world map, which has its own writer and is written first so the whole text is sized once.
std::string ecrire_univers_json(const Univers& u);

}  // namespace zarn::univers
