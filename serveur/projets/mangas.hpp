#pragma once
// The author's projects: the list, the creation from a bare title, and the creation together
// with the profile questionnaire's answers.
#include <string_view>
#include <vector>

#include "noyau/base/connexion.hpp"
#include "noyau/base/lectures.hpp"
#include "serveur/projets/json.hpp"

namespace zarn {

// Every manga in id order, each with its profile once the questionnaire is done.
Resultat<std::vector<MangaLu>> lister_mangas(Connexion& c);

// Inserts one manga under the trimmed title, on the caller's connection and in its transaction
// if any; Refuse "Le titre est vide." when nothing is left. The result has no profile.
Resultat<MangaLu> creer_manga(Connexion& c, std::string_view titre);

// The manga and its profile in one transaction. The title, when blank, is made from the genre
// as received ("Mon <genre> sans titre").
Resultat<MangaLu> creer_manga_avec_profil(Connexion& c, NouveauManga demande);

}  // namespace zarn
