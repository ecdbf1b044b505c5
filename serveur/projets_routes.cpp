/*
 * Connects the /api/mangas paths to the functions that read and write the database. Each handler
 * extracts what it needs from the request and returns the first extraction error as its reply, so
 * the database function is reached only with integers and JSON that could be read. The handlers
 * share nothing but the base.
 */
#include "serveur/projets_routes.hpp"

#include "serveur/carte_image.hpp"
#include "serveur/mangas.hpp"
#include "serveur/profil.hpp"

namespace zarn::http {

void inscrire_routes_projets(Routeur& r, const EtatServeur& etat) {
  // The handlers outlive this call, so each captures its own copy of base and none refers to etat.
  const BasePartagee base = etat.base;
  r.ajouter(Methode::Get, "/api/mangas", [base](const Requete&) { return lister_mangas(base); });
  r.ajouter(Methode::Post, "/api/mangas", [base](const Requete& q) {
    auto corps = corps_json(q);
    if (!corps) return std::move(corps.error());
    return ajouter_manga(base, *corps);
  });
  r.ajouter(Methode::Post, "/api/mangas/nouveau", [base](const Requete& q) {
    auto corps = corps_json(q);
    if (!corps) return std::move(corps.error());
    return nouveau_manga(base, *corps);
  });
  r.ajouter(Methode::Get, "/api/mangas/{manga_id}/profil", [base](const Requete& q) {
    auto manga = entier_chemin(q, "manga_id");
    if (!manga) return std::move(manga.error());
    return consulter_profil(base, *manga);
  });
  // The path is read before the body, as the extractors run in that order.
  r.ajouter(Methode::Post, "/api/mangas/{manga_id}/profil", [base](const Requete& q) {
    auto manga = entier_chemin(q, "manga_id");
    if (!manga) return std::move(manga.error());
    auto corps = corps_json(q);
    if (!corps) return std::move(corps.error());
    return sauver_profil(base, *manga, *corps);
  });
  // Both ids are passed on, since a map is only served under the manga it belongs to.
  r.ajouter(Methode::Get, "/api/mangas/{manga_id}/cartes/{carte_id}/image", [base](const Requete& q) {
    auto manga = entier_chemin(q, "manga_id");
    if (!manga) return std::move(manga.error());
    auto carte = entier_chemin(q, "carte_id");
    if (!carte) return std::move(carte.error());
    return image_carte(base, *manga, *carte);
  });
}

}  // namespace zarn::http
