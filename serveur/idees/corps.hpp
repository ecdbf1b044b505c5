#pragma once
// The bodies of the notebook routes and of sheet creation, each an object by member name or
// the array of its values in declaration order.
#include <string>

#include <tl/expected.hpp>

#include "serveur/communs/fiches.hpp"
#include "types/json.hpp"

namespace zarn {

// {"texte"} or [texte]: the text of a notebook idea or of a kept lead.
tl::expected<std::string, std::string> lire_nouvelle_idee(const json::Json& corps);

struct NouvelleFiche {
  std::string nom;
  GenreFiche genre = GenreFiche::Personnage;
};
// {"nom", "genre"} or [nom, genre]; the genre as in lire_genre_fiche.
tl::expected<NouvelleFiche, std::string> lire_nouvelle_fiche(const json::Json& corps);

}  // namespace zarn
