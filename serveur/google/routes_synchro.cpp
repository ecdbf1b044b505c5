#include "serveur/google/routes_synchro.hpp"

#include "noyau/journal.hpp"
#include "serveur/google/connexion.hpp"
#include "serveur/google/copies.hpp"
#include "serveur/google/etat.hpp"
#include "serveur/google/routes.hpp"
#include "serveur/google/synchro.hpp"
#include "serveur/google/verification_cle.hpp"
#include "serveur/http/requete.hpp"

namespace zarn {

using http::Requete;

namespace {

constexpr const char* CIBLE = "zarn_serveur::google";

// The restore's refusal of a project identifier that no copy can have.
constexpr std::string_view PROJET_INVALIDE = "projet_invalide";

ReponseHttp refus_copie(std::string code) { return json_erreur(422, std::move(code), ""); }

// A failure of the copy routes as its code: a project file's own, "introuvable" for a project
// without a copy, else Drive's, which leaves the Drive when Google ended the sign-in.
std::string code_copie(google::EtatGoogle& g, const Erreur& e, const SourceBase& source) {
  if (e.genre == Erreur::Genre::Fichier) return std::string(e.code_fichier);
  if (e.genre == Erreur::Genre::Introuvable) return "introuvable";
  return google::code_erreur_drive(g, e, source);
}

// The guard and the key check, then `travail` with the client and the key; a renewed refresh
// token goes back to the vault whatever the outcome.
template <class F>
ReponseHttp avec_drive(google::EtatGoogle& g, const SourceBase& source, service::DelaisService delais, F&& travail) {
  auto client = google::client_drive(g, delais);
  if (!client) return refus_copie(client.error());
  struct Ranger {
    google::EtatGoogle& g;
    google::ClientDrive& client;
    ~Ranger() {
      if (client.renouvellement_change && g.coffre)
        (void)g.coffre->ecrire_coffre(google::ENTREE_RENOUVELLEMENT_GOOGLE, client.renouvellement);
    }
  } ranger{g, *client};
  try {
    const auto cle = google::verifier_cle_google(g, *client);
    if (!cle) {
      journal::avert(CIBLE, "clé du Drive non vérifiée : " + affichage_erreur(cle.error()));
      return refus_copie(google::code_erreur_drive(g, cle.error(), source));
    }
    return travail(*client, *cle);
  } catch (const std::exception& e) {
    journal::erreur(CIBLE, "copies du Drive interrompues", {{"erreur", e.what()}});
    return refus_copie("interne");
  }
}

}  // namespace

void inscrire_routes_google_synchro(http::Routeur& r, const EtatServeur& etat) {
  // Null only in tests that build a bare state: the routes are still declared.
  const google::EtatGooglePartage g = etat.google ? etat.google : std::make_shared<google::EtatGoogle>();
  const SourceBase source{etat.chemin_base, etat.base};
  auto statut = [g, source] { return repondre_statut_google(*g, source); };

  r.post("/api/google/synchroniser", [g, source, statut](const Requete&) {
    // The run records its own outcome; a refused second run shows as "deja_en_cours" until the
    // running one ends.
    auto issue = google::synchroniser_google(*g, source, google::DELAI_DRIVE, true);
    if (!issue && issue.error() == "deja_en_cours") google::noter_erreur_google(*g, "deja_en_cours");
    return statut();
  });
  r.post("/api/google/conflits-vus", [g, statut](const Requete&) {
    {
      std::lock_guard l(g->verrou);
      g->donnees.conflits = 0;
    }
    return statut();
  });
  r.get("/api/google/copies", [g, source](const Requete&) {
    return avec_drive(*g, source, google::DELAI_DRIVE,
                      [&](google::ClientDrive& client, const synchro::CleCompte& cle) -> ReponseHttp {
                        const auto entetes = google::lire_entetes(client, cle);
                        if (!entetes) {
                          journal::avert(CIBLE, "copies du Drive non listées : " + affichage_erreur(entetes.error()));
                          return refus_copie(google::code_erreur_drive(*g, entetes.error(), source));
                        }
                        auto copies = google::copies_de(*entetes);
                        // Without the database no copy can say whether its project is here: the
                        // listing fails rather than show every one as missing.
                        auto marquees = avec_source(source, [&](Connexion& c) -> Resultat<void> {
                          google::marquer_ici(c, copies);
                          return {};
                        });
                        if (!marquees) {
                          journal::erreur(CIBLE, "copies du Drive : projets de l'appareil illisibles",
                                          {{"erreur", affichage_erreur(marquees.error())}});
                          return refus_copie("interne");
                        }
                        return repondre_json(json::JsonOrdonne(copies));
                      });
  });
  r.post("/api/google/copies/recuperer", [g, source](const Requete& q) -> ReponseHttp {
    auto projet = TRY(http::corps_champ_texte(q, "projet"));
    // Only an identifier the database could have drawn reaches a Drive query.
    if (!google::identifiant_projet_valide(projet)) return refus_copie(std::string(PROJET_INVALIDE));
    return avec_drive(*g, source, google::DELAI_RESTAURATION,
                      [&](google::ClientDrive& client, const synchro::CleCompte& cle) -> ReponseHttp {
                        auto projet_ouvert = google::restaurer_copie(source.base, client, cle, projet);
                        if (!projet_ouvert) return refus_copie(code_copie(*g, projet_ouvert.error(), source));
                        return repondre_json(json::JsonOrdonne(*projet_ouvert));
                      });
  });
}

}  // namespace zarn
