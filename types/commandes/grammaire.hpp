#pragma once
// Articles and plurals for the catalogue's labels and examples, so that the sentences it derives
// from the object table read as an author would write them.
#include <string>
#include <string_view>

#include "types/commandes/objets.hpp"

namespace zarn {

// "a arc" → "an arc": the English article by the noun's first letter.
std::string un_en(std::string_view nom);

// The plural of an English noun phrase, on its head noun: "branch" → "branches", "exchange
// (dialogue)" → "exchanges (dialogue)", "world sheet" → "world sheets".
std::string pluriel_en(std::string_view nom);

// The kind's noun with its definite article: "la scène", "le personnage", "l'arc".
std::string defini_fr(const ObjetAgent& o);

// "de" before a noun phrase, contracted: "du personnage", "de la scène", "de l'arc".
std::string de_fr(std::string_view groupe);

// The plural of one French noun: "scène" → "scènes", "lieu" → "lieux", "pays" → "pays".
std::string pluriel_fr(std::string_view mot);

// The field's phrase with the object's example named by its kind: "l'opposant de la scène La fuite".
std::string phrase_champ_fr(const ChampObjet& champ, const ObjetAgent& o);

}  // namespace zarn
