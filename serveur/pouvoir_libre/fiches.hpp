#pragma once
// The power sheets of a system's free-form tree: creation, holders, values, the sheet edits,
// and the conversions between a rubrique and a sheet, which keep everything the other one
// needs to come back whole (values under _porteurs, _origine and _regle).
#include <cstdint>
#include <string_view>
#include <vector>

#include "noyau/base/connexion.hpp"
#include "serveur/pouvoir_libre/op_libre.hpp"

namespace zarn {

inline constexpr std::size_t FICHES_POUVOIR_MAX = 500;

// The new sheet's id. The caller checks the system, the rubrique and the holder; Refuse for a
// blank name or a 501st sheet.
Resultat<std::int64_t> creer_pouvoir(Connexion& c, std::int64_t systeme_id, std::optional<std::int64_t> rubrique_id,
                                     std::string_view nom, std::optional<std::int64_t> porteur);
// The holders in the given order, each once; Introuvable before any write for an id that is
// not a sheet of the manga. The first one is also the sheet's fiche_id.
Resultat<void> poser_porteurs(Connexion& c, std::int64_t manga_id, std::int64_t pouvoir_id,
                              const std::vector<std::int64_t>& porteurs);
// Each value trimmed and cut to 4000 characters under its key cut to 60; an empty value
// removes the key as given. Introuvable for a missing sheet.
Resultat<void> changer_valeurs(Connexion& c, std::int64_t pouvoir_id, const ValeursPouvoir& valeurs);
// The new sheet's id; the rubrique's children and sheets move up to its parent.
Resultat<std::int64_t> rubrique_en_pouvoir(Connexion& c, std::int64_t manga_id, std::int64_t rubrique_id);
// The new rubrique's id; Refuse when the system already has 200 rubriques.
Resultat<std::int64_t> pouvoir_en_rubrique(Connexion& c, std::int64_t manga_id, std::int64_t pouvoir_id);

// The sheet edits of the free-form route.
Resultat<void> creer_fiche_libre(Connexion& c, std::int64_t manga_id, const op_libre::CreerFiche& op);
Resultat<void> changer_fiche_libre(Connexion& c, std::int64_t manga_id, const op_libre::ChangerFiche& op);
Resultat<void> deplacer_fiche_libre(Connexion& c, std::int64_t manga_id, const op_libre::DeplacerFiche& op);
Resultat<void> retirer_fiche_libre(Connexion& c, std::int64_t manga_id, const op_libre::RetirerFiche& op);

}  // namespace zarn
