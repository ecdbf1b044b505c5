#pragma once
// The search index during a receive. Every row written inside the receive's one transaction
// fires the `cherche` triggers, and the full-text table flushes its pending terms into a new
// segment at every statement, then merges them: a large receive spends a tenth of its time there.
// For the transaction, the triggers are swapped for temporary copies that note what they would
// have written, and the index gets the last noted state of each entry in one pass before COMMIT.
// A failure rolls the swap back with everything else.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "noyau/base/connexion.hpp"
#include "noyau/erreur.hpp"

namespace zarn::synchro {

// The schema's triggers taken out for the transaction: name and CREATE text.
struct RechercheDifferee {
  std::vector<std::pair<std::string, std::string>> declencheurs;
};

// The temporary copy of one trigger that writes the search index: "CREATE TEMP TRIGGER
// differe_<name>" whose body notes into temp.cherche_attente instead of writing `cherche`.
// Nothing when the text is not one this knows how to copy (then the triggers stay as they are).
std::optional<std::string> copie_differee(std::string_view nom, std::string_view sql);

// Inside a write transaction: swaps every trigger that writes `cherche`. When one of them cannot
// be copied, nothing is swapped (the index is then written row by row, as usual).
Resultat<RechercheDifferee> differer_recherche(Connexion& c);

// Inside the same transaction: the index gets what was noted, the schema's triggers come back.
Resultat<void> rattraper_recherche(Connexion& c, const RechercheDifferee& differee);

}  // namespace zarn::synchro
