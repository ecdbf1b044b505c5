#pragma once
// The strict readers of the characters screen's bodies. A body is an object read by field name;
// other keys are skipped; a key given twice is refused by the JSON layer. Integers must be JSON
// integers within the signed 64-bit range; null stands for absence only where a field is optional
// (`debut`); `detail`, `ton` and `rompue` take their defaults only when absent. A refusal gives
// the reason, in French, naming the field.
#include <string>

#include <tl/expected.hpp>

#include "serveur/personnages/relations.hpp"
#include "serveur/personnages/squelette_ecran.hpp"
#include "types/json.hpp"

namespace zarn {

tl::expected<NouveauChapitre, std::string> nouveau_chapitre_depuis_json(const json::Json& corps);
tl::expected<NouvelArc, std::string> nouvel_arc_depuis_json(const json::Json& corps);
tl::expected<NouvelleRelation, std::string> nouvelle_relation_depuis_json(const json::Json& corps);
tl::expected<NouvelEtat, std::string> nouvel_etat_depuis_json(const json::Json& corps);

}  // namespace zarn
