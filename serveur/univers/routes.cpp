/*
 * Registers the HTTP routes of a manga's world, all under one prefix. A handler first reads the
 * path, query and body, where TRY answers a refusal at once, then takes the shared connection
 * through avec_base, usually for a single call into the world's functions. Most writes answer the
 * whole world document, so the screen can replace what it shows; sheets, the map and styled copies
 * have narrower answers. The routes that draw pictures do the slow work outside avec_base and pass
 * on the request's abandon signal.
 */
#include "serveur/univers/routes.hpp"

#include <algorithm>
#include <cmath>

#include "noyau/base/lectures.hpp"
#include "serveur/carte_monde/stockage.hpp"
#include "serveur/carte_monde/version.hpp"
#include "serveur/http/reponse.hpp"
#include "serveur/http/requete.hpp"
#include "serveur/univers/carte_monde.hpp"
#include "serveur/univers/chargement.hpp"
#include "serveur/univers/document.hpp"
#include "serveur/univers/eres.hpp"
#include "serveur/univers/evenements.hpp"
#include "serveur/univers/fiches.hpp"
#include "serveur/univers/liens.hpp"
#include "serveur/univers/questionnaire.hpp"
#include "types/image.hpp"
#include "types/image_svg.hpp"
#include "types/json_champs.hpp"
#include "types/version_lue.hpp"

namespace zarn {

using http::Requete;
using namespace univers;

namespace {

constexpr std::string_view PREFIXE = "/api/mangas/{manga_id}/univers";
// The image routes' own refusal shows for the last KiB, before the transport's 413.
constexpr std::size_t LIMITE_IMAGE = TAILLE_MAX_IMAGE + 1024;

// The ending keeps its own leading slash: "/eres/{id}" gives
// "/api/mangas/{manga_id}/univers/eres/{id}".
std::string chemin(std::string_view fin) { return std::string(PREFIXE) + std::string(fin); }

// The world document is written in one pass (ecrire_univers_json): its map alone can weigh two
// megabytes.
ReponseHttp repondre_univers(const Resultat<Univers>& r) {
  if (!r) return reponse_erreur(r.error());
  return reponse_json_texte(ecrire_univers_json(*r));
}

// The query of an import or a styled copy: both sizes required and numeric, no key twice.
http::Extrait<EnvoiImage> envoi_image(const Requete& q) {
  EnvoiImage e;
  // The width is read first, so a query that lacks both sizes is refused for the width.
  for (const char* nom : {"largeur", "hauteur"}) {
    auto texte = TRY(http::parametre_requis(q, nom));
    const auto v = http::reel_decimal(texte);
    if (!v)
      return tl::unexpected(http::refus_texte(
          400, "Failed to deserialize query string: " + std::string(nom) + ": invalid float literal"));
    (std::string_view(nom) == "largeur" ? e.largeur : e.hauteur) = *v;
  }
  // These three may be absent and then go on as empty texts; only a repeated key is refused here.
  e.nom = TRY(http::parametre_unique(q, "nom")).value_or("");
  e.origine = TRY(http::parametre_unique(q, "origine")).value_or("");
  e.style = TRY(http::parametre_unique(q, "style")).value_or("");
  return e;
}

// {"image": id or null}: the styled copy to show, none for the picture itself.
tl::expected<std::optional<std::int64_t>, std::string> choix_style(const json::Json& j) {
  json::Champs champs(j);
  auto image = champs.entier_optionnel<std::int64_t>("image");
  // The value goes out through fin, so the caller gets either the choice or the reading error, not
  // a half-read body.
  return champs.fin(std::move(image));
}

}  // namespace

void inscrire_routes_univers(http::Routeur& r, const EtatServeur& etat) {
  // Copied out of etat because the handlers run after this function has returned: each captures
  // its own copy and none refers to etat.
  const BasePartagee base = etat.base;
  const RenduSvgPartage rendu = etat.rendu_svg;

  // The story's words are folded again only after a write: the world screen is read far more
  // often than the story changes. Kept for the base's one connection, which the route holds.
  r.get(PREFIXE, [base, retenus = std::make_shared<MotsHistoireRetenus>()](const Requete& q) -> ReponseHttp {
    // The cache sits behind a shared pointer so that this handler, whose captures are constant,
    // can still update it, and so that copies of the handler share one cache. It is handed over
    // only inside avec_base, which keeps two requests from changing it together.
    const auto manga = TRY(http::entier_chemin(q, "manga_id"));
    return repondre_univers(avec_base(base, [&](Connexion& c) { return charger_univers(c, manga, retenus.get()); }));
  });

  r.post(chemin("/fiches"), [base](const Requete& q) -> ReponseHttp {
    const auto manga = TRY(http::entier_chemin(q, "manga_id"));
    // The body is read before the connection is asked for, so a malformed request does not hold
    // it. The other routes that read a body keep this order.
    const auto nouvelle = TRY(http::corps_lu(q, lire_nouvelle_fiche));
    const auto fiche = avec_base(base, [&](Connexion& c) { return creer_fiche_lore(c, manga, nouvelle); });
    if (!fiche) return reponse_erreur(fiche.error());
    // Creating or changing a sheet answers that sheet with its version, not the whole world.
    return repondre_json(json::JsonOrdonne(avec_version(*fiche)));
  });

  r.post(chemin("/fiches/{id}"), [base](const Requete& q) -> ReponseHttp {
    const auto manga = TRY(http::entier_chemin(q, "manga_id"));
    const auto id = TRY(http::entier_chemin(q, "id"));
    const auto changement = TRY(http::corps_lu(q, lire_changement_lore, doublons_changement_lore));
    const auto fiche = avec_base(base, [&](Connexion& c) { return changer_fiche_lore(c, manga, id, changement); });
    if (!fiche) return reponse_erreur(fiche.error());
    return repondre_json(json::JsonOrdonne(avec_version(*fiche)));
  });

  r.post(chemin("/fiches/{id}/retirer"), [base](const Requete& q) -> ReponseHttp {
    const auto manga = TRY(http::entier_chemin(q, "manga_id"));
    const auto id = TRY(http::entier_chemin(q, "id"));
    // Unlike a change, a removal leaves no sheet to answer, so the whole world is sent.
    return repondre_univers(avec_base(base, [&](Connexion& c) { return retirer_fiche_lore(c, manga, id); }));
  });

  r.post(chemin("/liens"), [base](const Requete& q) -> ReponseHttp {
    const auto manga = TRY(http::entier_chemin(q, "manga_id"));
    const auto lien = TRY(http::corps_lu(q, lire_nouveau_lien));
    return repondre_univers(avec_base(base, [&](Connexion& c) { return lier_fiches_lore(c, manga, lien); }));
  });

  r.post(chemin("/liens/{id}/retirer"), [base](const Requete& q) -> ReponseHttp {
    const auto manga = TRY(http::entier_chemin(q, "manga_id"));
    const auto id = TRY(http::entier_chemin(q, "id"));
    return repondre_univers(avec_base(base, [&](Connexion& c) { return retirer_lien_lore(c, manga, id); }));
  });

  r.post(chemin("/eres"), [base](const Requete& q) -> ReponseHttp {
    const auto manga = TRY(http::entier_chemin(q, "manga_id"));
    const auto ere = TRY(http::corps_lu(q, lire_nouvelle_ere));
    return repondre_univers(avec_base(base, [&](Connexion& c) { return creer_ere(c, manga, ere); }));
  });

  r.post(chemin("/eres/{id}"), [base](const Requete& q) -> ReponseHttp {
    const auto manga = TRY(http::entier_chemin(q, "manga_id"));
    const auto id = TRY(http::entier_chemin(q, "id"));
    // Read by the same reader as a new era, so a change sends the same form of body as a creation
    // and not just the fields that differ.
    const auto ere = TRY(http::corps_lu(q, lire_nouvelle_ere));
    return repondre_univers(avec_base(base, [&](Connexion& c) { return changer_ere(c, manga, id, ere); }));
  });

  r.post(chemin("/eres/{id}/retirer"), [base](const Requete& q) -> ReponseHttp {
    const auto manga = TRY(http::entier_chemin(q, "manga_id"));
    const auto id = TRY(http::entier_chemin(q, "id"));
    return repondre_univers(avec_base(base, [&](Connexion& c) { return retirer_ere(c, manga, id); }));
  });

  r.post(chemin("/evenements"), [base](const Requete& q) -> ReponseHttp {
    const auto manga = TRY(http::entier_chemin(q, "manga_id"));
    const auto e = TRY(http::corps_lu(q, lire_nouvel_evenement));
    return repondre_univers(avec_base(base, [&](Connexion& c) { return creer_evenement_lore(c, manga, e); }));
  });

  r.post(chemin("/evenements/{id}"), [base](const Requete& q) -> ReponseHttp {
    const auto manga = TRY(http::entier_chemin(q, "manga_id"));
    const auto id = TRY(http::entier_chemin(q, "id"));
    // As for eras, the body has the same form as for a new event.
    const auto e = TRY(http::corps_lu(q, lire_nouvel_evenement));
    return repondre_univers(avec_base(base, [&](Connexion& c) { return changer_evenement_lore(c, manga, id, e); }));
  });

  r.post(chemin("/evenements/{id}/retirer"), [base](const Requete& q) -> ReponseHttp {
    const auto manga = TRY(http::entier_chemin(q, "manga_id"));
    const auto id = TRY(http::entier_chemin(q, "id"));
    return repondre_univers(avec_base(base, [&](Connexion& c) { return retirer_evenement_lore(c, manga, id); }));
  });

  r.post(chemin("/monde"), [base](const Requete& q) -> ReponseHttp {
    const auto manga = TRY(http::entier_chemin(q, "manga_id"));
    const auto reponse = TRY(http::corps_lu(q, lire_reponse_monde));
    return repondre_univers(avec_base(base, [&](Connexion& c) { return repondre_question_monde(c, manga, reponse); }));
  });

  r.post(chemin("/carte"), [base](const Requete& q) -> ReponseHttp {
    const auto manga = TRY(http::entier_chemin(q, "manga_id"));
    // The editor saves over the map it read: its version in the address, the document being read
    // in one pass by a reader of its own.
    const auto version = TRY(http::parametre_unique(q, "version"));
    // The body is taken as text, not through corps_lu as elsewhere, because lire_carte_monde_json
    // does its own parsing and reports syntax and form errors apart.
    const auto texte = TRY(http::corps_texte_json(q));
    auto carte = carte_monde::lire_carte_monde_json(texte);
    // Text that is not JSON gets a 400 with the parser's message; JSON that does not describe a
    // map gets the form refusal just below.
    if (!carte && carte.error().syntaxe)
      return http::refus_texte(400, "Failed to parse the request body as JSON: " + carte.error().message);
    if (!carte) return http::refus_forme(carte.error().message);
    // Checked only after the body, so a request with both a bad map and no version is answered for
    // the map. A version given twice was refused before the body was read.
    if (!version) return http::refus_texte(400, "Failed to deserialize query string: missing field `version`");
    // The map is moved into the save, so carte must not be read after this call.
    auto r = avec_base(base, [&](Connexion& c) {
      return carte_monde::enregistrer_carte_monde_lue(c, manga, std::move(*carte), version);
    });
    if (!r) return reponse_erreur(r.error());
    // The answer is the map with its version, which the editor needs for its next save, and not
    // the whole world.
    return reponse_json_texte(carte_monde::ecrire_carte_monde_versionnee_json(*r));
  });

  r.post(chemin("/carte/propositions/{rang}/{decision}"), [base](const Requete& q) -> ReponseHttp {
    const auto manga = TRY(http::entier_chemin(q, "manga_id"));
    const auto rang = TRY(http::naturel_chemin(q, "rang"));
    // Dereferenced without a test because the route's pattern contains {decision}: the handler
    // runs only when the address has it. The text is not checked here but handed on as it came.
    const std::string decision = *q.parametre("decision");
    return repondre_univers(
        avec_base(base, [&](Connexion& c) { return decider_proposition_carte(c, manga, rang, decision); }));
  });

  // The picture is checked, cleaned and drawn before the connection is taken: a large SVG takes
  // seconds, and every other request needs the connection meanwhile.
  r.post(chemin("/images"),
         [base, rendu](const Requete& q) -> ReponseHttp {
           const auto manga = TRY(http::entier_chemin(q, "manga_id"));
           const auto envoi = TRY(envoi_image(q));
           // Only the refusal matters, the manga read is dropped: an unknown manga is answered
           // before any time goes into the drawing.
           TRY(avec_base(base, [&](Connexion& c) { return lire_manga(c, manga); }));
           // Runs between two separate holds of the connection. The manga can change meanwhile, so
           // the import below is given its id again rather than anything read earlier.
           const auto image = TRY(preparer_image_lore(envoi, q.corps, *rendu, q.abandon));
           return repondre_univers(
               avec_base(base, [&](Connexion& c) { return importer_image_lore(c, manga, envoi, image); }));
         },
         // An author who gives up stops the drawing.
         {.limite = LIMITE_IMAGE, .execution = http::Execution::Longue});

  // The stored file, for a download: an SVG only as the cleaner writes it, whatever stored it.
  r.get(chemin("/images/{id}"), [base, rendu](const Requete& q) -> ReponseHttp {
    const auto manga = TRY(http::entier_chemin(q, "manga_id"));
    const auto id = TRY(http::entier_chemin(q, "id"));
    // Only the reading holds the connection; the cleaning of an SVG comes after its release.
    auto image = TRY(avec_base(base, [&](Connexion& c) { return lire_octets_image_lore(c, manga, id); }));
    // The type is recognised from the bytes themselves, not from a stored label. An SVG the
    // cleaner refuses is sent as the empty drawing, other formats as stored.
    if (reconnaitre_image(image.octets) == GenreImage::Svg)
      image.octets = rendu->propre(std::move(image.octets)).value_or(std::string(SVG_VIDE));
    // The answer is built from the bytes after cleaning, so those are what the browser's
    // if-none-match is set against. This is the one picture route that lets an SVG out.
    return reponse_image_etiquetee(std::move(image.octets), q.entete("if-none-match"), /*svg_admis=*/true);
  });

  // The picture as the screens draw it: an SVG only as its drawing by the bounded renderer, whole
  // (its long side `cote`, its own size without one) or by tiles.
  r.get(chemin("/images/{id}/rendu"),
        [base, rendu](const Requete& q) -> ReponseHttp {
          const auto manga = TRY(http::entier_chemin(q, "manga_id"));
          const auto id = TRY(http::entier_chemin(q, "id"));
          // Presence is kept apart from the value because an absent `cote` also reads as 0 on the
          // next line: without this, a request for side 0 would look like one for the picture's
          // own size.
          const bool avec_cote = TRY(http::parametre_unique(q, "cote")).has_value();
          const auto cote = TRY(http::naturel_requete(q, "cote", 0));
          const auto cadre = [&](double l, double h) -> Resultat<CadreDessin> {
            // Without `cote` the long side is rounded up: 1200.4 by 800 asks for 1201. The limit
            // is applied while the number is still a double, since converting one too large for an
            // int is undefined.
            const double c = avec_cote ? static_cast<double>(cote) : std::ceil(std::max(l, h));
            return CadreDessin(taille_rendu(l, h, static_cast<int>(std::min<double>(c, COTE_RENDU_MAX))));
          };
          // Receives the base itself and not a connection, so this handler does not hold the
          // connection while the picture is drawn. cadre is called back with the picture's size,
          // unknown until it has been read.
          auto dessin = TRY(dessin_image_lore(base, manga, id, cadre, *rendu, q.abandon));
          return reponse_image_etiquetee(std::move(dessin), q.entete("if-none-match"));
        },
        // A screen that no longer shows the picture stops its drawing.
        {.execution = http::Execution::Longue});

  r.get(chemin("/images/{id}/tuile"),
        [base, rendu](const Requete& q) -> ReponseHttp {
          const auto manga = TRY(http::entier_chemin(q, "manga_id"));
          const auto id = TRY(http::entier_chemin(q, "id"));
          const auto niveau = TRY(http::entier_requete(q, "niveau"));
          // Asked for first because naturel_requete would turn an absent x or y into 0 and quietly
          // answer a tile of the first row or column.
          TRY(http::parametre_requis(q, "x"));
          TRY(http::parametre_requis(q, "y"));
          const auto x = TRY(http::naturel_requete(q, "x", 0));
          const auto y = TRY(http::naturel_requete(q, "y", 0));
          const auto cadre = [&](double l, double h) -> Resultat<CadreDessin> {
            // The level is compared before it is narrowed to int, as a huge value could otherwise
            // wrap round to a valid level. A level out of range and a position outside the picture
            // both end in the same refusal.
            const auto tuile = niveau >= NIVEAU_MIN && niveau <= NIVEAU_MAX
                                   ? tuile_rendu(l, h, static_cast<int>(niveau), x, y)
                                   : std::nullopt;
            if (!tuile) return Echec(Erreur::refuse("Cette tuile n'est pas dans l'image."));
            return *tuile;
          };
          auto dessin = TRY(dessin_image_lore(base, manga, id, cadre, *rendu, q.abandon));
          return reponse_image_etiquetee(std::move(dessin), q.entete("if-none-match"));
        },
        {.execution = http::Execution::Longue});

  r.post(chemin("/images/{id}/styles"),
         [base](const Requete& q) -> ReponseHttp {
           const auto manga = TRY(http::entier_chemin(q, "manga_id"));
           const auto id = TRY(http::entier_chemin(q, "id"));
           const auto envoi = TRY(envoi_image(q));
           // Of what envoi_image reads, the name is not used here. No renderer is captured and the
           // bytes go straight to the save, so this route needs the larger body limit but not the
           // long execution.
           return repondre(avec_base(base, [&](Connexion& c) {
             return carte_monde::ajouter_style_image(c, manga, id, envoi.origine, envoi.style, envoi.largeur,
                                                     envoi.hauteur, q.corps);
           }));
         },
         {.limite = LIMITE_IMAGE});

  r.post(chemin("/images/{id}/retirer"), [base](const Requete& q) -> ReponseHttp {
    const auto manga = TRY(http::entier_chemin(q, "manga_id"));
    const auto id = TRY(http::entier_chemin(q, "id"));
    return repondre_univers(avec_base(base, [&](Connexion& c) { return retirer_image_lore(c, manga, id); }));
  });

  r.post(chemin("/style"), [base](const Requete& q) -> ReponseHttp {
    const auto manga = TRY(http::entier_chemin(q, "manga_id"));
    const auto style = TRY(http::corps_lu(q, choix_style));
    // A null choice goes through as no style, which is how the author returns to the picture
    // itself.
    return repondre_univers(avec_base(base, [&](Connexion& c) { return choisir_style_carte(c, manga, style); }));
  });
}

}  // namespace zarn
