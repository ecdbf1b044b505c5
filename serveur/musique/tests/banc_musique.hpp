#pragma once
// The music account against the two stand-ins on 127.0.0.1: a state built as the start builds
// it (client id file, service addresses from the environment), an in-memory vault, a logging
// link opener, clocks the test moves, and the routes to call.
#include <chrono>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

#include "kit_test/client_http.hpp"
#include "kit_test/faux_musique.hpp"
#include "kit_test/repertoire.hpp"
#include "serveur/http/tests/appel_routeur.hpp"
#include "serveur/ia/tests/environnement_ia.hpp"
#include "serveur/musique/connexion.hpp"
#include "serveur/musique/etat.hpp"
#include "serveur/musique/jetons.hpp"
#include "serveur/musique/routes.hpp"
#include "types/url.hpp"

namespace zarn::test {

inline constexpr std::string_view CLIENT_ESSAI = "zarnEssai0123456789";
inline constexpr std::uint64_t MAINTENANT_ESSAI = 1'800'000'000;

struct BancMusique {
  RepertoireTemporaire rep;
  FauxComptesMusique comptes;
  FauxApiMusique api{&comptes};
  std::shared_ptr<CoffreMemoire> coffre = std::make_shared<CoffreMemoire>();
  std::shared_ptr<OuvreurJournal> ouvreur = std::make_shared<OuvreurJournal>();
  std::uint64_t maintenant = MAINTENANT_ESSAI;
  std::chrono::steady_clock::time_point instant = std::chrono::steady_clock::now();
  musique::EtatSpotifyPartage etat;
  http::Routeur routeur;

  // `client`: the file's content (none: no file); `variable`: ZARN_SPOTIFY_CLIENT_ID.
  explicit BancMusique(std::optional<std::string> client = std::string(CLIENT_ESSAI),
                       std::optional<std::string> variable = std::nullopt,
                       std::chrono::milliseconds delai = std::chrono::seconds(5)) {
    effacer_variables_fournisseurs();
    Variable v1("ZARN_SPOTIFY_COMPTES_ADRESSE", comptes.adresse());
    Variable v2("ZARN_SPOTIFY_API_ADRESSE", api.adresse());
    Variable v3("ZARN_SPOTIFY_CLIENT_ID", variable);
    if (client) std::ofstream(rep.chemin() / "spotify-client-id.txt") << *client;
    etat = musique::creer_etat_spotify(rep.chemin(), coffre, ouvreur, 4711, delai);
    etat->secondes_unix = [this] { return maintenant; };
    etat->horloge = [this] { return instant; };
    EtatServeur serveur;
    serveur.musique = etat;
    inscrire_routes_musique(routeur, serveur);
  }

  // Tokens the accounts stand-in really issued, through a refresh grant it knows: signs in the
  // way the browser does.
  void connecter() {
    musique::commencer_connexion_spotify(*etat);
    auto lien = musique::statut_spotify(*etat).lien_connexion.value();
    auto retour = comptes.consentir(lien).value();
    auto requete = lire_requete(retour.substr(retour.find('?') + 1)).value();
    std::optional<std::string> code, state;
    for (auto& [n, v] : requete) (n == "code" ? code : state) = v;
    if (!musique::retour_connexion_spotify(*etat, code, state, std::nullopt))
      throw std::runtime_error("connexion d'essai refusée");
  }
  std::optional<musique::Jetons> jetons() const { return musique::lire_jetons_spotify(*etat); }
  std::string entree() const { return coffre->lire_coffre(musique::ENTREE_JETONS).value_or(""); }
  void poser_jetons(const musique::Jetons& j) {
    coffre->ecrire_coffre(musique::ENTREE_JETONS, musique::texte_jetons(j));
  }
  std::size_t demandes_jetons() const {
    std::size_t n = 0;
    for (const auto& r : comptes.requetes())
      if (r.chemin == "/api/token") ++n;
    return n;
  }

  ReponseHttp appeler(http::Methode m, std::string cible, std::string corps = "", EntetesTest entetes = {}) {
    return appeler_routeur(routeur, m, cible, std::move(corps), std::move(entetes));
  }
  json::Json appeler_json(http::Methode m, std::string cible, std::string corps = "") {
    auto r = appeler(m, std::move(cible), std::move(corps));
    if (r.statut != 200) throw std::runtime_error("statut " + std::to_string(r.statut) + " : " + r.corps);
    return json::Json::parse(r.corps);
  }
};

}  // namespace zarn::test
