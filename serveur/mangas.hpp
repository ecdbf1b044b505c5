#pragma once
// The author's projects: the list, the creation from a bare title, and the creation together
// with the profile questionnaire's answers.
#include <string_view>

#include "noyau/base/base.hpp"
#include "noyau/base/lectures.hpp"
#include "noyau/reponse.hpp"
#include "types/json.hpp"

namespace zarn {

// Inserts one manga under the trimmed title, on the caller's connection and in its transaction
// if any; Refuse "Le titre est vide." when nothing is left. The result has no profile.
Resultat<MangaLu> creer_manga(Connexion& c, std::string_view titre);

// GET /mangas: every manga in id order.
ReponseHttp lister_mangas(const BasePartagee& base);
// POST /mangas: the body is the title as one JSON string.
ReponseHttp ajouter_manga(const BasePartagee& base, const json::Json& corps);
// POST /mangas/nouveau: the manga and its profile in one transaction.
ReponseHttp nouveau_manga(const BasePartagee& base, const json::Json& corps);

}  // namespace zarn
