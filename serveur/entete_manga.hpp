#pragma once
// The manga header every project reply is made of: {"id","titre","profil"}, written straight
// into the reply buffer (the project list writes a thousand of them).
#include <string>

#include "noyau/base/lectures.hpp"
#include "noyau/erreur.hpp"
#include "noyau/reponse.hpp"
#include "types/profil.hpp"

namespace zarn {

// {"genre","tons","monde","theme","heros","fini"}: absent texts as null, tones as an array.
void ecrire_profil(std::string& sortie, const ProfilManga& profil);
// {"id","titre","profil"}: profil is null until the questionnaire is done.
void ecrire_manga_entete(std::string& sortie, const MangaLu& manga);

// 200 with the header of the manga, or the error reply.
ReponseHttp repondre_manga(const Resultat<MangaLu>& resultat);
// The plain-text 422 of a JSON body whose shape does not fit the route, sent before any work.
ReponseHttp refus_forme_json(std::string_view detail);

}  // namespace zarn
