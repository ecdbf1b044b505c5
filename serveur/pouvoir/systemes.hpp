#pragma once
// Saving and removing a whole power system. The save route, the acceptance of an agent proposal
// and the agent's tools call them on their locked connection; each answers the manga's power
// state as it stands after the change.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "noyau/base/connexion.hpp"
#include "types/pouvoir/etat.hpp"

namespace zarn {

inline constexpr std::size_t PALIERS_MAX = 10;
inline constexpr std::size_t TEXTE_POUVOIR_MAX = 4000;

// Introuvable when the system is not one of the manga's; the cascades remove everything that
// hangs on it (elements, interactions both ways, proposals, the free-form tree).
Resultat<EtatPouvoir> retirer_systeme(Connexion& c, std::int64_t manga_id, std::int64_t systeme_id);

// The record as it would be stored under that id: texts trimmed and cut, colour 0 to 5, access
// kinds sorted without repeats, the first ten named tiers, the emblem cleaned. The lore link is
// left to the save, which alone can check it. Refuse for a blank name.
Resultat<Systeme> nettoyer_systeme(const Systeme& systeme, std::int64_t systeme_id);

// Replaces the system's row with the cleaned record; a lore_id that is not a magie sheet of the
// manga is dropped. Introuvable for a system of another manga (checked before the name),
// ChangeAilleurs when `version` names another version than the stored system's (a screen that
// read it before another tab, device or the agent changed it), Refuse for a blank name; nothing
// is written then.
Resultat<EtatPouvoir> enregistrer_systeme(Connexion& c, std::int64_t manga_id, std::int64_t systeme_id,
                                          const Systeme& systeme, const std::optional<std::string>& version);
// The same write, without loading the state again for a caller that does not answer with it.
Resultat<void> poser_systeme(Connexion& c, std::int64_t manga_id, std::int64_t systeme_id, const Systeme& systeme);

// A deep copy to change before saving it (the lists, tiers and emblem included).
inline Systeme cloner_systeme(const Systeme& systeme) { return systeme; }

// Appends the trimmed addition, on a line of its own when the text already holds anything but
// white space; the text itself is not trimmed.
void ajouter_ligne(std::string& texte, std::string_view ajout);

}  // namespace zarn
