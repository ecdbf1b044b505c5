#pragma once
// The author's overall vision of the manga's powers: one record per manga, replaced whole.
#include <cstdint>
#include <optional>
#include <string>

#include "noyau/base/connexion.hpp"
#include "types/pouvoir/etat.hpp"

namespace zarn {

// Introuvable for a missing manga. The texts are trimmed and cut to 4000 characters; a key the
// caller left at its default overwrites what was stored. ChangeAilleurs, nothing written, when
// `version` names another version than the stored vision's.
Resultat<EtatPouvoir> enregistrer_vision(Connexion& c, std::int64_t manga_id, const Vision& vision,
                                         const std::optional<std::string>& version);
// The same write, without loading the state again for a caller that does not answer with it.
Resultat<void> poser_vision(Connexion& c, std::int64_t manga_id, const Vision& vision);

}  // namespace zarn
