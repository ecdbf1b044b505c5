/*
 * Binds the addresses of the characters screen to the functions that read or change a manga's
 * story. A handler first takes its ids from the path, then its body if it has one, and stops at
 * the first that cannot be read, so the base is locked only for a well-formed request. A write
 * goes through carte_apres, which runs it and reloads the characters map under the same lock. The
 * reads, the links and the arcs and chapters are registered by three helpers, called in turn by
 * inscrire_routes_personnages.
 */
#include "serveur/personnages/routes.hpp"

#include "serveur/http/reponse.hpp"
#include "serveur/http/requete.hpp"
#include "serveur/personnages/cartographie.hpp"
#include "serveur/personnages/corps.hpp"
#include "serveur/personnages/deplacements.hpp"
#include "serveur/personnages/personnage.hpp"

namespace zarn {

using http::Requete;

namespace {

// The write and the reload of the map under one hold of the lock, so that no other write falls
// between them. The map is written in one pass (repondre_direct): a long story's map is a
// megabyte.
template <class Ecriture>
ReponseHttp carte_apres(const BasePartagee& base, std::int64_t manga, Ecriture&& ecrire) {
  // The return type is spelled out because the lambda leaves by two ways, the error of a refused
  // write and the loaded map. The value a write gives, such as the id from ajouter_relation, is
  // dropped, so writes with or without a result both fit here. A failed write skips the reload and
  // its error is the answer.
  return repondre_direct(avec_base(base, [&](Connexion& c) -> Resultat<Cartographie> {
    TRY(ecrire(c));
    return charger_cartographie(c, manga);
  }));
}

void inscrire_lectures(http::Routeur& r, const BasePartagee& base) {
  // The handler keeps its own copy of base because it runs long after this function has returned.
  // The inner lambda may capture by reference, as its result is used before the handler ends.
  r.get("/api/mangas/{manga_id}/personnages", [base](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    return repondre_direct(avec_base(base, [&](Connexion& c) { return charger_cartographie(c, manga); }));
  });
  r.get("/api/mangas/{manga_id}/personnages/{fiche_id}", [base](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    auto fiche = TRY(http::entier_chemin(q, "fiche_id"));
    // Both ids go down together: a character asked for under another manga is Introuvable, even if
    // the sheet exists.
    return repondre(avec_base(base, [&](Connexion& c) { return charger_personnage(c, manga, fiche); }));
  });
}

void inscrire_relations(http::Routeur& r, const BasePartagee& base) {
  r.post("/api/mangas/{manga_id}/relations", [base](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    // No version is read here, since a link not yet stored has none to compare.
    auto lien = TRY(http::corps_lu(q, nouvelle_relation_depuis_json));
    return carte_apres(base, manga, [&](Connexion& c) { return ajouter_relation(c, manga, lien); });
  });
  r.post("/api/mangas/{manga_id}/relations/{id}", [base](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    auto id = TRY(http::entier_chemin(q, "id"));
    auto lien = TRY(http::corps_lu_versionne(q, nouvelle_relation_depuis_json));
    // modifier_relation takes a link without a version and then compares nothing, so the screen's
    // version is checked here, before the base is locked.
    TRY(http::version_requise(lien.version));
    return carte_apres(base, manga,
                       [&](Connexion& c) { return modifier_relation(c, manga, id, lien.valeur, lien.version); });
  });
  r.post("/api/mangas/{manga_id}/relations/{id}/retirer", [base](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    auto id = TRY(http::entier_chemin(q, "id"));
    return carte_apres(base, manga, [&](Connexion& c) { return retirer_relation(c, manga, id); });
  });
  r.post("/api/mangas/{manga_id}/relations/{id}/etats", [base](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    auto id = TRY(http::entier_chemin(q, "id"));
    auto etat = TRY(http::corps_lu_versionne(q, nouvel_etat_depuis_json));
    // This version is the one of the whole link with its states, not of the state being written.
    TRY(http::version_requise(etat.version));
    return carte_apres(base, manga,
                       [&](Connexion& c) { return poser_etat_relation(c, manga, id, etat.valeur, etat.version); });
  });
  r.post("/api/mangas/{manga_id}/relations/{id}/etats/{etat_id}/retirer", [base](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    auto id = TRY(http::entier_chemin(q, "id"));
    auto etat = TRY(http::entier_chemin(q, "etat_id"));
    return carte_apres(base, manga, [&](Connexion& c) { return retirer_etat_relation(c, manga, id, etat); });
  });
}

void inscrire_squelette(http::Routeur& r, const BasePartagee& base) {
  r.post("/api/mangas/{manga_id}/arcs", [base](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    auto arc = TRY(http::corps_lu(q, nouvel_arc_depuis_json));
    return carte_apres(base, manga, [&](Connexion& c) { return creer_arc(c, manga, arc); });
  });
  r.post("/api/mangas/{manga_id}/arcs/{id}", [base](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    auto id = TRY(http::entier_chemin(q, "id"));
    auto arc = TRY(http::corps_lu(q, nouvel_arc_depuis_json));
    return carte_apres(base, manga, [&](Connexion& c) { return retitrer_arc(c, manga, id, arc); });
  });
  r.post("/api/mangas/{manga_id}/arcs/{id}/retirer", [base](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    auto id = TRY(http::entier_chemin(q, "id"));
    // Ideas placed on the arc or on its chapters are first moved up to its part; for a top-level
    // arc they lose their place.
    return carte_apres(base, manga, [&](Connexion& c) { return retirer_arc(c, manga, id); });
  });
  r.post("/api/mangas/{manga_id}/chapitres", [base](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    auto chapitre = TRY(http::corps_lu(q, nouveau_chapitre_depuis_json));
    return carte_apres(base, manga, [&](Connexion& c) { return creer_chapitre(c, manga, chapitre); });
  });
  r.post("/api/mangas/{manga_id}/chapitres/{id}", [base](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    auto id = TRY(http::entier_chemin(q, "id"));
    auto chapitre = TRY(http::corps_lu(q, nouveau_chapitre_depuis_json));
    // One address serves two changes: the title alone when the body names the chapter's present
    // arc, or title and move when it names another.
    return carte_apres(base, manga, [&](Connexion& c) { return changer_chapitre(c, manga, id, chapitre); });
  });
  r.post("/api/mangas/{manga_id}/chapitres/{id}/retirer", [base](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    auto id = TRY(http::entier_chemin(q, "id"));
    // Links change too: one born at this chapter loses its birth chapter, and states set at it
    // disappear.
    return carte_apres(base, manga, [&](Connexion& c) { return retirer_chapitre(c, manga, id); });
  });
}

}  // namespace

void inscrire_routes_personnages(http::Routeur& r, const EtatServeur& etat) {
  inscrire_lectures(r, etat.base);
  inscrire_relations(r, etat.base);
  inscrire_squelette(r, etat.base);
}

}  // namespace zarn
