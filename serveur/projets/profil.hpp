#pragma once
// The profile questionnaire of one manga: reading it for the screen, saving the title and the
// answers, and the store operation that the manga creation shares.
#include <cstdint>
#include <optional>
#include <string>

#include "noyau/base/connexion.hpp"
#include "serveur/projets/json.hpp"

namespace zarn {

// Cleans and checks the profile, then writes the manga's row with the questionnaire marked as
// done. Runs in the caller's transaction; Refuse with the check's sentence.
Resultat<ProfilManga> enregistrer_profil(Connexion& c, std::int64_t manga_id, ProfilManga profil);

// The title and the profile, the empty one until the questionnaire is done.
Resultat<ProfilEcran> lire_profil_ecran(Connexion& c, std::int64_t manga_id);

// A new title when one is given, and the answers, all or nothing. A `version` names the title and
// answers as the screen read them (the reply of lire_profil_ecran): ChangeAilleurs, nothing written,
// when they changed since.
Resultat<MangaLu> sauver_profil(Connexion& c, std::int64_t manga_id, NouveauManga demande,
                                const std::optional<std::string>& version);

}  // namespace zarn
