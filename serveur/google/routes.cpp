#include "serveur/google/routes.hpp"

#include "noyau/journal.hpp"
#include "serveur/communs/images_a_remplacer.hpp"
#include "serveur/communs/source_base.hpp"
#include "serveur/google/accueil.hpp"
#include "serveur/google/cle.hpp"
#include "serveur/google/connexion.hpp"
#include "serveur/http/page_retour.hpp"
#include "serveur/http/requete.hpp"

namespace zarn {

using http::Requete;

namespace {

// An operation that throws counts as failed with "interne", like any other failure, and the log
// says what it threw.
template <class F>
google::ResultatGoogle<void> sans_panique(F&& operation) {
  try {
    return operation();
  } catch (const std::exception& e) {
    journal::erreur("zarn_serveur::google", "opération Google interrompue", {{"erreur", e.what()}});
    return tl::unexpected(std::string("interne"));
  }
}

}  // namespace

ReponseHttp repondre_statut_google(google::EtatGoogle& g, const SourceBase& source, std::optional<std::string> refus) {
  auto statut = google::statut_google(g);
  if (refus) statut.erreur = std::move(refus);
  statut.images_a_remplacer = lire_images_a_remplacer(source);
  return repondre_json(json::JsonOrdonne(statut));
}

void inscrire_routes_google(http::Routeur& r, const EtatServeur& etat) {
  // Null only in tests that build a bare state: the routes are still declared.
  const google::EtatGooglePartage g = etat.google ? etat.google : std::make_shared<google::EtatGoogle>();
  const BasePartagee base = etat.base;
  const SourceBase source{etat.chemin_base, etat.base};
  auto statut = [g, source] { return repondre_statut_google(*g, source); };

  r.get("/api/google", [statut](const Requete&) { return statut(); });
  r.post("/api/google/reveil", [g, statut](const Requete&) {
    google::reveiller_google(*g);
    return statut();
  });
  r.post("/api/google/accueil", [g, statut](const Requete& q) -> ReponseHttp {
    auto corps = TRY(http::corps_json(q));
    const auto choix = google::lire_choix_accueil(corps);
    if (!choix) return http::refus_forme("\"plus_tard\" ou \"rappel_vu\" attendu");
    google::choisir_accueil(*g, *choix);
    return statut();
  });
  r.post("/api/google/connexion", [g, statut](const Requete&) {
    auto issue = sans_panique([&] { return google::lien_connexion_google(*g); });
    if (!issue) google::noter_erreur_google(*g, issue.error());
    return statut();
  });
  // Reached from Google's page in the browser, without the session token: only the pending
  // sign-in's state value ends it, and the code lands in the status, not on the page.
  r.get("/api/google/retour",
        [g, base](const Requete& q) -> ReponseHttp {
          auto code = TRY(http::parametre_unique(q, "code"));
          auto state = TRY(http::parametre_unique(q, "state"));
          auto error = TRY(http::parametre_unique(q, "error"));
          const auto issue =
              sans_panique([&] { return google::retour_connexion_google(*g, base, code, state, error); });
          return page_retour_connexion(q.entetes, issue.has_value());
        },
        {.session = false});
  // As the cloud's: a sign-out the database cannot take answers its failure (503 "base_occupee")
  // and leaves the author signed in.
  r.post("/api/google/deconnexion", [g, base, statut](const Requete&) -> ReponseHttp {
    Resultat<void> sortie;
    (void)sans_panique([&] {
      sortie = google::deconnecter_google(*g, base);
      return google::ResultatGoogle<void>{};
    });
    TRY(sortie);
    return statut();
  });
  r.post("/api/google/effacer-en-ligne", [g, source, statut](const Requete&) {
    auto issue = sans_panique([&] { return google::effacer_google_en_ligne(*g, source); });
    if (!issue) google::noter_erreur_google(*g, issue.error());
    return statut();
  });
  r.get("/api/google/cle", [g](const Requete&) -> ReponseHttp {
    auto cle = google::lire_cle_google(*g);
    if (!cle) return reponse_erreur(cle.error());
    auto reponse = repondre_json(json::JsonOrdonne(*cle));
    // The account's master key: no cache anywhere keeps it.
    reponse.entetes.emplace_back("cache-control", "no-store");
    return reponse;
  });
  r.post("/api/google/cle", [g, source](const Requete& q) -> ReponseHttp {
    auto phrase = TRY(http::corps_champ_texte(q, "phrase"));
    std::optional<std::string> refus;
    auto issue = sans_panique([&] {
      refus = google::entrer_cle_google(*g, source, phrase);
      return google::ResultatGoogle<void>{};
    });
    if (!issue) google::noter_erreur_google(*g, issue.error());
    return repondre_statut_google(*g, source, std::move(refus));
  });
}

}  // namespace zarn
