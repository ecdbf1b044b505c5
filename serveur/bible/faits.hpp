#pragma once
// The bible screen: reading the facts, the author's own facts (canon at once), the author's yes
// or no on a proposal, and removing a fact whatever its status. Each operation answers the
// bible as it stands after its change.
#include <cstdint>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "noyau/base/connexion.hpp"
#include "noyau/erreur.hpp"
#include "serveur/communs/faits_bible.hpp"
#include "types/enumerations.hpp"
#include "types/json.hpp"

namespace zarn {

struct NouveauFait {
  ClasseFait classe = ClasseFait::Monde;
  std::string texte;
  std::string source;
};

// Exactly one of the five class texts; the refusal names them.
tl::expected<ClasseFait, std::string> lire_classe_fait(std::string_view texte);

// {"classe", "texte", "source"?} or the same values as an array in that order.
tl::expected<NouveauFait, std::string> nouveau_fait_depuis_json(const json::Json& corps);
// {"oui": boolean}: the author's decision.
tl::expected<bool, std::string> decision_fait_depuis_json(const json::Json& corps);

Resultat<FaitsBible> lire_bible(Connexion& c, std::int64_t manga_id);
// Refuse "Le fait est vide." for a blank text; the source ties the fact to the sheet or chapter
// it names.
Resultat<FaitsBible> ajouter_fait(Connexion& c, std::int64_t manga_id, const NouveauFait& fait);
// Only a proposal of this project can be decided: anything else is Introuvable.
Resultat<FaitsBible> decider_fait(Connexion& c, std::int64_t manga_id, std::int64_t id, bool oui);
Resultat<FaitsBible> retirer_fait(Connexion& c, std::int64_t manga_id, std::int64_t id);

}  // namespace zarn
