#include "serveur/google/routes.hpp"

#include "serveur/google/accueil.hpp"
#include "serveur/http/requete.hpp"

namespace zarn {

using http::Requete;

ReponseHttp repondre_statut_google(const google::StatutGoogle& statut) {
  return repondre_json(json::JsonOrdonne(statut));
}

void inscrire_routes_google(http::Routeur& r, const EtatServeur& etat) {
  // Null only in tests that build a bare state: the routes are still declared.
  const google::EtatGooglePartage g = etat.google ? etat.google : std::make_shared<google::EtatGoogle>();
  auto statut = [g] { return repondre_statut_google(google::statut_google(*g)); };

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
}

}  // namespace zarn
