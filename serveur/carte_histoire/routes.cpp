/*
 * Binds the addresses of the story map, the level pages and the places of ideas to the functions
 * that load and write them, and turns their results into HTTP replies. A handler reads the path
 * ids, then the body when there is one, and leaves with a refusal at the first that does not read,
 * so the database is reached with parsed values. Writes to the map or a level page go through
 * vue_apres, which sends back a freshly loaded view; the place of one idea is answered with the
 * result of its own call. Handlers keep their own copy of the base handle.
 */
#include "serveur/carte_histoire/routes.hpp"

#include "serveur/carte_histoire/corps.hpp"
#include "serveur/carte_histoire/ecritures.hpp"
#include "serveur/carte_histoire/monde.hpp"
#include "serveur/carte_histoire/niveau.hpp"
#include "serveur/http/reponse.hpp"
#include "serveur/http/requete.hpp"
#include "serveur/personnages/creation.hpp"
#include "serveur/personnages/deplacements.hpp"
#include "serveur/personnages/idees_squelette.hpp"

namespace zarn {

using http::Requete;

namespace {

// The write, then the reload of the view the screen redraws from, under one hold of the lock so
// that no other write falls between them. The view is written once the lock is released, in one
// pass: the story map of a long story (every part, arc and chapter) runs to megabytes.
template <class Ecriture, class Chargement>
ReponseHttp vue_apres(const BasePartagee& base, Ecriture&& ecrire, Chargement&& charger) {
  // The return type is spelled out because the lambda returns in two ways: TRY leaves with the
  // error of ecrire, whose success type may differ from the view's, and the last line returns what
  // charger gives. A write that fails thus skips the reload, and its error becomes the reply.
  return repondre_direct(avec_base(base, [&](Connexion& c) -> decltype(charger(c)) {
    TRY(ecrire(c));
    return charger(c);
  }));
}

// Answers with the whole map rather than the element touched, since one change can reach far: an
// arc moved ahead of another can shift the chapter numbers of both.
template <class Ecriture>
ReponseHttp monde_apres(const BasePartagee& base, std::int64_t manga, Ecriture&& ecrire) {
  return vue_apres(base, ecrire, [&](Connexion& c) { return charger_monde(c, manga); });
}

// The place must still exist once the write is done, or the reload fails with Introuvable; a
// removal therefore answers through monde_apres.
template <class Ecriture>
ReponseHttp niveau_apres(const BasePartagee& base, std::int64_t manga, const Place& place, Ecriture&& ecrire) {
  return vue_apres(base, ecrire, [&](Connexion& c) { return charger_niveau(c, manga, place); });
}

// "ids=1,2,3": the ideas a page of cards shows, whose places it reads at once; 400 when an id does
// not read or there are more than one read takes.
http::Extrait<std::vector<std::int64_t>> ids_des_idees(const Requete& q) {
  // For "1,2" the first turn finds the comma at 1 and reads "1"; the second starts at 2, finds no
  // comma and reads "2", then returns. Order and duplicates are kept as sent.
  const std::string texte = TRY(http::parametre_requis(q, "ids"));
  std::vector<std::int64_t> ids;
  for (std::size_t debut = 0;;) {
    const auto virgule = texte.find(',', debut);
    // Without a further comma, virgule is npos and the count is huge, which substr cuts to the end
    // of the text. After a trailing comma debut equals the size, which substr still accepts,
    // giving an empty piece.
    const auto n = http::entier_decimal(std::string_view(texte).substr(debut, virgule - debut));
    // The size is tested before the push, so exactly PLACES_LUES_MAX ids pass and one more is
    // refused. When that extra piece does not read either, n is empty and the message speaks of
    // the digit.
    if (!n || ids.size() == PLACES_LUES_MAX)
      return tl::unexpected(
          http::refus_texte(400, "Failed to deserialize query string: ids: " +
                                     std::string(n ? "too many ids" : "invalid digit found in string")));
    ids.push_back(*n);
    if (virgule == std::string::npos) return ids;
    debut = virgule + 1;
  }
}

// The place named by the path's level word and id. The word is compared byte for byte; any
// other word is an element that does not exist (JSON 404), tested once the body is read.
Resultat<Place> place_du_chemin(const Requete& q, std::int64_t id) {
  // A missing parameter and an unknown word end the same way, as an empty optional. The id is not
  // looked up here: whether the element belongs to the manga is left to the call that receives the
  // Place.
  const std::string* mot = q.parametre("niveau");
  const auto niveau = mot != nullptr ? valeur_de_cle<NiveauPlace>(*mot) : std::nullopt;
  if (!niveau) return Echec(Erreur::introuvable());
  return Place{*niveau, id};
}

void inscrire_carte(http::Routeur& r, const BasePartagee& base) {
  r.get("/api/mangas/{manga_id}/monde", [base](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    return repondre_direct(avec_base(base, [&](Connexion& c) { return charger_monde(c, manga); }));
  });
  r.post("/api/mangas/{manga_id}/monde/parties", [base](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    auto corps = TRY(http::corps_lu(q, nouveau_titre_depuis_json));
    return monde_apres(base, manga, [&](Connexion& c) { return ajouter_partie(c, manga, corps.titre); });
  });
  r.post("/api/mangas/{manga_id}/monde/parties/{id}/retirer", [base](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    auto id = TRY(http::entier_chemin(q, "id"));
    return monde_apres(base, manga, [&](Connexion& c) { return retirer_partie(c, manga, id); });
  });
  r.post("/api/mangas/{manga_id}/monde/arcs", [base](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    auto corps = TRY(http::corps_lu(q, nouveau_titre_depuis_json));
    // Without a part the arc stands at the top level of the story, beside the parts; the route
    // under a part's id calls the same function with that id.
    return monde_apres(base, manga, [&](Connexion& c) { return ajouter_arc(c, manga, std::nullopt, corps.titre); });
  });
  r.post("/api/mangas/{manga_id}/monde/parties/{id}/arcs", [base](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    auto id = TRY(http::entier_chemin(q, "id"));
    auto corps = TRY(http::corps_lu(q, nouveau_titre_depuis_json));
    return monde_apres(base, manga, [&](Connexion& c) { return ajouter_arc(c, manga, id, corps.titre); });
  });
  r.post("/api/mangas/{manga_id}/monde/chapitres", [base](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    auto corps = TRY(http::corps_lu(q, chapitre_au_bout_depuis_json));
    return monde_apres(base, manga, [&](Connexion& c) { return ajouter_chapitre_au_bout(c, manga, corps); });
  });
  r.post("/api/mangas/{manga_id}/monde/deplacer", [base](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    auto corps = TRY(http::corps_lu(q, deplacement_depuis_json));
    return monde_apres(base, manga, [&](Connexion& c) { return deplacer_element(c, manga, corps); });
  });
  r.post("/api/mangas/{manga_id}/monde/curseur", [base](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    auto corps = TRY(http::corps_lu(q, curseur_depuis_json));
    return monde_apres(base, manga, [&](Connexion& c) { return poser_curseur(c, manga, corps.chapitre_id); });
  });
  r.post("/api/mangas/{manga_id}/monde/etoiles", [base](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    auto corps = TRY(http::corps_lu(q, poser_etoile_depuis_json));
    return monde_apres(base, manga,
                       [&](Connexion& c) { return poser_etoile(c, manga, corps.etape, corps.chapitre_id); });
  });
}

void inscrire_niveaux(http::Routeur& r, const BasePartagee& base) {
  // The path ids are read before the level word, so a bad id is refused first even when the word
  // is unknown too.
  r.get("/api/mangas/{manga_id}/niveau/{niveau}/{id}", [base](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    auto id = TRY(http::entier_chemin(q, "id"));
    auto place = TRY(place_du_chemin(q, id));
    // Written in one pass: a level page holds up to IDEES_NIVEAU_MAX ideas with their texts.
    return repondre_direct(avec_base(base, [&](Connexion& c) { return charger_niveau(c, manga, place); }));
  });
  r.post("/api/mangas/{manga_id}/niveau/{niveau}/{id}/changer", [base](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    auto id = TRY(http::entier_chemin(q, "id"));
    // The body is read before the level word is resolved: a request wrong in both gets the refusal
    // of its body. Swapping these two lines would change which error the client sees.
    auto corps = TRY(http::corps_lu(q, changer_niveau_depuis_json));
    auto place = TRY(place_du_chemin(q, id));
    return niveau_apres(base, manga, place, [&](Connexion& c) {
      // The version sent with the form goes down with the title and summary, so it is handled in
      // the same hold of the lock as the write. The page reloaded afterwards carries the version
      // for the next edit.
      return changer_niveau(c, manga, place, corps.titre, corps.resume, corps.version);
    });
  });
  r.post("/api/mangas/{manga_id}/niveau/{niveau}/{id}/retirer", [base](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    auto id = TRY(http::entier_chemin(q, "id"));
    auto place = TRY(place_du_chemin(q, id));
    // Answers with the map, not the page: the element has just been removed, so loading its page
    // again would find nothing.
    return monde_apres(base, manga, [&](Connexion& c) { return retirer_niveau(c, manga, place); });
  });
  r.post("/api/mangas/{manga_id}/niveau/{niveau}/{id}/idees", [base](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    auto id = TRY(http::entier_chemin(q, "id"));
    auto corps = TRY(http::corps_lu(q, idee_ici_depuis_json));
    auto place = TRY(place_du_chemin(q, id));
    return niveau_apres(base, manga, place,
                        [&](Connexion& c) { return noter_idee_ici(c, manga, place, corps.texte, corps.fiche_id); });
  });
  // The level is fixed in the path, so there is no word to resolve: the id is taken as a
  // chapter's, and the same Place serves for the write and for the reload.
  r.post("/api/mangas/{manga_id}/niveau/chapitre/{id}/marque", [base](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    const Place chapitre{NiveauPlace::Chapitre, TRY(http::entier_chemin(q, "id"))};
    auto corps = TRY(http::corps_lu(q, marque_chapitre_depuis_json));
    return niveau_apres(base, manga, chapitre,
                        [&](Connexion& c) { return marquer_chapitre(c, manga, chapitre.id, corps.marque); });
  });
}

void inscrire_place_idee(http::Routeur& r, const BasePartagee& base) {
  r.get("/api/mangas/{manga_id}/idees/places", [base](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    auto ids = TRY(ids_des_idees(q));
    return repondre_direct(avec_base(base, [&](Connexion& c) { return lire_places_idees(c, manga, ids); }));
  });
  r.get("/api/mangas/{manga_id}/idees/{idee_id}/place", [base](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    auto idee = TRY(http::entier_chemin(q, "idee_id"));
    // One place is a small reply, so it goes through repondre rather than the one-pass writing
    // used for maps, pages and lists.
    return repondre(avec_base(base, [&](Connexion& c) { return lire_place_idee(c, manga, idee); }));
  });
  r.post("/api/mangas/{manga_id}/idees/{idee_id}/place", [base](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    auto idee = TRY(http::entier_chemin(q, "idee_id"));
    auto corps = TRY(http::corps_lu(q, placer_idee_depuis_json));
    // No view is reloaded here: what placer_idee returns is itself the reply.
    return repondre(avec_base(base, [&](Connexion& c) { return placer_idee(c, manga, idee, corps.place); }));
  });
}

}  // namespace

// The three groups receive the same base. Their handlers copy it, so the reference to etat is not
// kept after this call.
void inscrire_routes_carte_histoire(http::Routeur& r, const EtatServeur& etat) {
  inscrire_carte(r, etat.base);
  inscrire_niveaux(r, etat.base);
  inscrire_place_idee(r, etat.base);
}

}  // namespace zarn
