#pragma once
// The two writes of the map and level screens that no other screen shares: the chapter the
// author works on, and the title and summary of an element. Each runs its checks before its one
// statement; the caller reloads the view it answers with on the same locked connection.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "noyau/base/connexion.hpp"
#include "noyau/erreur.hpp"
#include "types/place.hpp"

namespace zarn {

// Introuvable unless the chapter is one of the manga's (a missing manga fails there too).
Resultat<void> poser_curseur(Connexion& c, std::int64_t manga_id, std::int64_t chapitre_id);

// The element first (Introuvable), then the title: trimmed, refused when blank ("Donne un titre
// à cet élément."), cut to 160 characters; the summary is trimmed, never cut, and always written
// with the title, so leaving it out empties it.
// A `version` names the title and summary as a page read them (version_niveau): ChangeAilleurs,
// nothing written, when they changed since.
Resultat<void> changer_niveau(Connexion& c, std::int64_t manga_id, const Place& place, std::string_view titre,
                              std::string_view resume, const std::optional<std::string>& version = std::nullopt);

}  // namespace zarn
