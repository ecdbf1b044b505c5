#include "serveur/compte/connexion.hpp"

#include <gtest/gtest.h>

#include <future>

#include "kit_test/parametres_lien.hpp"
#include "kit_test/sonde_pool.hpp"
#include "noyau/secret.hpp"
#include "serveur/compte/tests/banc_compte.hpp"
#include "serveur/http/page_retour.hpp"

namespace zarn::compte {
namespace {

using http::Methode;
using test::BancCompte;
using test::FauxNuage;

const std::string PAGE_OK = page_retour_connexion({}, true).corps;
const std::string PAGE_ECHEC = page_retour_connexion({}, false).corps;

std::size_t echanges(const FauxNuage& nuage) {
  std::size_t n = 0;
  for (const auto& r : nuage.requetes()) n += r.chemin == "/compte/jetons";
  return n;
}

TEST(ConnexionCompte, LienEtDemarrage) {
  FauxNuage nuage;
  BancCompte b(nuage);
  auto s = b.statut(Methode::Post, "/api/compte/connexion");
  ASSERT_EQ(s["connexion_en_attente"], true);
  const std::string lien = s["lien_connexion"];
  EXPECT_EQ(b.ouvreur->liens(), std::vector<std::string>{lien});
  const std::string verificateur = *b.etat->infos.verificateur;
  EXPECT_EQ(verificateur.size(), 43u);
  EXPECT_EQ(lien, nuage.adresse() + "/compte/google/debut?defi=" + defi_pkce(verificateur) +
                      "&retour=http%3A%2F%2F127.0.0.1%3A4710%2Fapi%2Fcompte%2Fretour");

  // Starting again keeps only the second sign-in.
  s = b.statut(Methode::Post, "/api/compte/connexion");
  const std::string second = s["lien_connexion"];
  EXPECT_NE(second, lien);
  EXPECT_NE(*b.etat->infos.verificateur, verificateur);
  // A return for the first link meets the newer verifier, which the service refuses; the second
  // sign-in stays pending.
  const auto retour = nuage.consentir(lien).value();
  EXPECT_EQ(b.appeler(Methode::Get, retour.substr(retour.find("/api/"))).corps, PAGE_ECHEC);
  s = b.statut();
  EXPECT_EQ(s["erreur"], "serveur");
  EXPECT_EQ(s["connexion_en_attente"], true);
  EXPECT_EQ(s["lien_connexion"], second);

  // Without an address there is nothing to sign in to.
  b.statut(Methode::Post, "/api/compte/adresse", R"({"adresse":""})");
  s = b.statut(Methode::Post, "/api/compte/connexion");
  EXPECT_EQ(s["erreur"], "adresse_absente");
}

// Any page can send the browser to the return route, which needs no session: a return that does
// not complete says why and leaves the sign-in pending, and the author's own return then signs in.
TEST(ConnexionCompte, RetoursQuiNAboutissentPas) {
  struct Cas {
    std::string requete;
    std::string code;
  };
  const std::string long511(511, 't'), long512(512, 't');
  for (const auto& c : std::vector<Cas>{{"?erreur=refuse&ticket=t", "connexion_refusee"},
                                        {"?erreur=autre&ticket=t", "connexion_echouee"},
                                        {"", "connexion_echouee"},
                                        {"?ticket=", "connexion_echouee"},
                                        {"?ticket=" + long512, "connexion_echouee"},
                                        {"?ticket=" + long511, "serveur"}}) {
    FauxNuage nuage;
    BancCompte b(nuage);
    const std::string lien = b.statut(Methode::Post, "/api/compte/connexion")["lien_connexion"];
    EXPECT_EQ(b.appeler(Methode::Get, "/api/compte/retour" + c.requete).corps, PAGE_ECHEC) << c.requete;
    auto s = b.statut();
    EXPECT_EQ(s["erreur"], c.code) << c.requete;
    EXPECT_EQ(s["connecte"], false);
    EXPECT_EQ(s["connexion_en_attente"], true) << c.requete;
    EXPECT_EQ(s["lien_connexion"], lien) << c.requete;
    // Only the 511-byte ticket reached the service (which knows no such ticket).
    EXPECT_EQ(echanges(nuage), c.code == "serveur" ? 1u : 0u) << c.requete;

    const auto retour = nuage.consentir(lien).value();
    EXPECT_EQ(b.appeler(Methode::Get, retour.substr(retour.find("/api/"))).corps, PAGE_OK) << c.requete;
    s = b.statut();
    EXPECT_EQ(s["connecte"], true) << c.requete;
    EXPECT_EQ(s["connexion_en_attente"], false) << c.requete;
    EXPECT_EQ(s["erreur"], nullptr) << c.requete;
    // Done: any later return finds nothing, calls nobody and changes nothing.
    EXPECT_EQ(b.appeler(Methode::Get, "/api/compte/retour?ticket=" + long511).corps, PAGE_ECHEC);
    EXPECT_EQ(b.appeler(Methode::Get, "/api/compte/retour?erreur=refuse").corps, PAGE_ECHEC);
    EXPECT_EQ(b.statut()["erreur"], nullptr) << c.requete;
    EXPECT_EQ(echanges(nuage), c.code == "serveur" ? 2u : 1u) << c.requete;
  }
}

// A ticket the service refuses after the author started another sign-in: the newer one stays
// pending, without the older one's failure.
TEST(ConnexionCompte, TicketRefuseApresUnNouveauDepart) {
  FauxNuage nuage;
  BancCompte b(nuage);
  b.statut(Methode::Post, "/api/compte/connexion");
  nuage.injecter({.methode = "POST",
                  .chemin = "/compte/jetons",
                  .statut = 400,
                  .corps = R"({"erreur":"ticket inconnu"})",
                  .delai = std::chrono::milliseconds(1000)});
  auto retour =
      std::async(std::launch::async, [&] { return b.appeler(Methode::Get, "/api/compte/retour?ticket=t").corps; });
  // The exchange is under way: the first sign-in is out, and the author starts another.
  ASSERT_TRUE(nuage.attendre_requetes(1));
  const std::string second = b.statut(Methode::Post, "/api/compte/connexion")["lien_connexion"];
  EXPECT_EQ(retour.get(), PAGE_ECHEC);
  auto s = b.statut();
  EXPECT_EQ(s["connexion_en_attente"], true);
  EXPECT_EQ(s["lien_connexion"], second);
  EXPECT_EQ(s["erreur"], nullptr);
}

// A stranger's ticket still with the service when the author's own return comes: the author's
// waits for that outcome, lending its pool seat meanwhile, then signs in, rather than saying the
// sign-in failed.
TEST(ConnexionCompte, LeRetourDeLAuteurAttendLEchangeEnCours) {
  FauxNuage nuage;
  BancCompte b(nuage);
  const std::string lien = b.statut(Methode::Post, "/api/compte/connexion")["lien_connexion"];
  const auto retour = nuage.consentir(lien).value();
  nuage.retenir("POST", "/compte/jetons");
  const auto avant = nuage.nombre_requetes();
  test::SondePool sonde;
  auto en_attente = sonde.attente.get_future();
  auto etranger = std::async(std::launch::async,
                             [&] { return b.appeler(Methode::Get, "/api/compte/retour?ticket=etranger").corps; });
  auto auteur = std::async(std::launch::async, [&] {
    // Once the stranger's exchange is under way.
    nuage.attendre_requetes(avant + 1);
    rattacher_au_pool(&sonde);
    return b.appeler(Methode::Get, retour.substr(retour.find("/api/"))).corps;
  });
  // Bounded only so that a return that does not wait cannot hang the test.
  const bool a_attendu = en_attente.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  nuage.relacher();
  EXPECT_TRUE(a_attendu);
  EXPECT_EQ(etranger.get(), PAGE_ECHEC);
  EXPECT_EQ(auteur.get(), PAGE_OK);
  EXPECT_EQ(echanges(nuage), 2u);
  const auto s = b.statut();
  EXPECT_EQ(s["connecte"], true);
  EXPECT_EQ(s["connexion_en_attente"], false);
  EXPECT_EQ(s["erreur"], nullptr);
}

TEST(ConnexionCompte, RetourReussi) {
  FauxNuage nuage;
  BancCompte b(nuage);
  // No pending sign-in: failure page, nothing touched.
  b.etat->infos.erreur = "hors_ligne";
  EXPECT_EQ(b.appeler(Methode::Get, "/api/compte/retour?ticket=t").corps, PAGE_ECHEC);
  EXPECT_EQ(b.statut()["erreur"], "hors_ligne");

  b.statut(Methode::Post, "/api/compte/connexion");
  const auto retour = nuage.consentir(*b.etat->infos.lien).value();
  const auto cible = retour.substr(retour.find("/api/"));
  const auto page = b.appeler(Methode::Get, cible, "", {{"accept-language", "de-DE,de"}});
  EXPECT_EQ(page.corps, page_retour_connexion({{"accept-language", "de"}}, true).corps);
  auto s = b.statut();
  EXPECT_EQ(s["connecte"], true);
  EXPECT_EQ(s["connexion_en_attente"], false);
  EXPECT_EQ(s["lien_connexion"], nullptr);
  EXPECT_EQ(s["erreur"], nullptr);
  EXPECT_EQ(s["email"], "auteur@exemple.fr");
  EXPECT_EQ(b.coffre->lire_coffre(ENTREE_ACCES), nuage.acces());
  EXPECT_EQ(b.coffre->lire_coffre(ENTREE_RENOUVELLEMENT), nuage.renouvellement());
  EXPECT_TRUE(b.etat->client.has_value());
  EXPECT_TRUE(b.etat->reveil.prendre());
  // The exchange carried the ticket and the verifier whose digest was the link's challenge.
  const auto echange = json::lire(nuage.requetes()[0].corps).value();
  EXPECT_EQ(echange["ticket"], test::parametres_lien(retour)["ticket"]);

  // The same return again finds nothing pending.
  EXPECT_EQ(b.appeler(Methode::Get, cible).corps, PAGE_ECHEC);
  EXPECT_EQ(b.statut()["erreur"], nullptr);
  EXPECT_EQ(echanges(nuage), 1u);
}

TEST(ConnexionCompte, LectureDuCompteEnEchec) {
  FauxNuage nuage;
  BancCompte b(nuage);
  b.etat->infos.email = "avant@exemple.fr";
  nuage.injecter({.methode = "GET", .chemin = "/compte", .statut = 500});
  b.connecter(nuage);
  auto s = b.statut();
  EXPECT_EQ(s["connecte"], true);
  EXPECT_EQ(s["email"], "avant@exemple.fr");
  EXPECT_EQ(s["credits"], nullptr);
}

TEST(ConnexionCompte, CoffreQuiRefuse) {
  FauxNuage nuage;
  BancCompte b(nuage);
  b.coffre->refuser_ecritures(true);
  b.statut(Methode::Post, "/api/compte/connexion");
  const auto retour = nuage.consentir(*b.etat->infos.lien).value();
  EXPECT_EQ(b.appeler(Methode::Get, retour.substr(retour.find("/api/"))).corps, PAGE_ECHEC);
  auto s = b.statut();
  EXPECT_EQ(s["connecte"], false);
  EXPECT_EQ(s["erreur"], "coffre");
}

TEST(ConnexionCompte, ConnexionRefuseeParLeService) {
  FauxNuage nuage;
  nuage.refuser_connexion();
  BancCompte b(nuage);
  b.statut(Methode::Post, "/api/compte/connexion");
  const auto retour = nuage.consentir(*b.etat->infos.lien).value();
  EXPECT_TRUE(retour.ends_with("/api/compte/retour?erreur=refuse"));
  EXPECT_EQ(b.appeler(Methode::Get, retour.substr(retour.find("/api/"))).corps, PAGE_ECHEC);
  EXPECT_EQ(b.statut()["erreur"], "connexion_refusee");
}

}  // namespace
}  // namespace zarn::compte
