#pragma once
// The readers of the story map's and level pages' bodies. A body is an object read by field
// name; other keys are skipped; a key given twice is refused by the JSON layer. Integers must be
// JSON integers in their field's range (an index is never negative). A place is an object with
// "niveau" and "id" in either order. A refusal gives the reason, in French, naming the field.
#include <cstdint>
#include <optional>
#include <string>

#include <tl/expected.hpp>

#include "serveur/personnages/creation.hpp"
#include "serveur/personnages/deplacements.hpp"
#include "types/enumerations.hpp"
#include "types/json.hpp"
#include "types/place.hpp"

namespace zarn {

// {"titre": "…"} or ["…"].
struct NouveauTitre {
  std::string titre;
};

struct Curseur {
  std::int64_t chapitre_id = 0;  // null is refused: the cursor is set, never cleared
};

struct PoserEtoile {
  std::string etape;
  std::optional<std::int64_t> chapitre_id;  // none removes the star
};

struct ChangerNiveau {
  std::string titre;
  std::string resume;   // left out: empty; null is refused
  std::string version;  // the title and summary as the page read them (required)
};

struct IdeeIci {
  std::string texte;
  std::optional<std::int64_t> fiche_id;
};

// The chapter mark body (the campaign has a Marque of its own).
struct MarqueChapitre {
  std::optional<EtatChapitre> marque;  // left out or null: back to the computed state
};

struct PlacerIdee {
  std::optional<Place> place;  // left out or null: the idea leaves the story
};

template <class T>
using CorpsLu = tl::expected<T, std::string>;

CorpsLu<Place> place_depuis_json(const json::Json& valeur);
CorpsLu<NouveauTitre> nouveau_titre_depuis_json(const json::Json& corps);
CorpsLu<ChapitreAuBout> chapitre_au_bout_depuis_json(const json::Json& corps);
CorpsLu<Deplacement> deplacement_depuis_json(const json::Json& corps);
CorpsLu<Curseur> curseur_depuis_json(const json::Json& corps);
CorpsLu<PoserEtoile> poser_etoile_depuis_json(const json::Json& corps);
CorpsLu<ChangerNiveau> changer_niveau_depuis_json(const json::Json& corps);
CorpsLu<IdeeIci> idee_ici_depuis_json(const json::Json& corps);
CorpsLu<MarqueChapitre> marque_chapitre_depuis_json(const json::Json& corps);
CorpsLu<PlacerIdee> placer_idee_depuis_json(const json::Json& corps);

}  // namespace zarn
