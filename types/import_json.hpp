#pragma once
// The JSON form of an analysis, shared with the interface. One mapping per record gives every
// key in field order (null for an absent value), written in one pass; the reader is strict: keys in
// any order, unknown keys skipped, a key given twice refused, integers within their field's
// width, enumerations by their exact keys. A refusal names the fault first ("missing field",
// "duplicate field", "unknown variant", "invalid type", "invalid value") and then where it lies
// ("à `entites[3].sorte`").
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "types/import.hpp"
#include "types/json.hpp"
#include "types/json_enregistrement.hpp"

namespace zarn::manuscrit {

using zarn::ecrire_json;
using zarn::to_json;

void champs_json(EcrivainJson& e, const Passage& passage);
void champs_json(EcrivainJson& e, const FichierLu& fichier);
void champs_json(EcrivainJson& e, const Scene& scene);
void champs_json(EcrivainJson& e, const ChapitreTrouve& chapitre);
void champs_json(EcrivainJson& e, const Entite& entite);
void champs_json(EcrivainJson& e, const RelationTrouvee& relation);
void champs_json(EcrivainJson& e, const FaitTrouve& fait);
void champs_json(EcrivainJson& e, const EvenementTrouve& evenement);
void champs_json(EcrivainJson& e, const ImageTrouvee& image);
void champs_json(EcrivainJson& e, const Analyse& analyse);

tl::expected<Analyse, std::string> analyse_depuis_json(const json::JsonOrdonne& valeur);

// The body of a validation: the manga to write into (a new one when absent), the title, and the
// analysis as the author kept it. Also read from the array [manga_id, titre, analyse].
struct Validation {
  std::optional<std::int64_t> manga_id;
  std::string titre;
  Analyse analyse;
};

// The record reader that the body extractor finds for a Validation (types/enregistrement.hpp).
tl::expected<void, std::string> lire_valeur(const json::JsonOrdonne& valeur, Validation& validation);

// A refusal of lire_validation_texte: the text is not JSON (`syntaxe`, the reader's sentence), or
// the value has not the shape of a validation (the record reader's refusal).
struct RefusValidation {
  bool syntaxe;
  std::string texte;
};

// A validation read from its text as lire_valeur reads it from a value, with the same refusals,
// but each element of the analysis's lists is read into its record as it arrives and dropped
// from the tree: a body of hundreds of megabytes is never held twice over as a tree.
tl::expected<Validation, RefusValidation> lire_validation_texte(std::string_view texte);

// Record readers by argument-dependent lookup, so that an Analyse reads as a body on its own.
tl::expected<void, std::string> lire_valeur(const json::JsonOrdonne& valeur, Analyse& analyse);

}  // namespace zarn::manuscrit
