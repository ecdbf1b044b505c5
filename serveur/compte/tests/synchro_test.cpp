#include "serveur/compte/synchro.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "noyau/synchro/cle.hpp"
#include "serveur/compte/tests/banc_compte.hpp"

namespace zarn::compte {
namespace {

using http::Methode;
using test::BancCompte;
using test::FauxNuage;
using test::PanneNuage;

std::filesystem::path chemin_base(const BancCompte& b) { return b.rep.chemin() / FICHIER_BASE; }

TEST(SynchroCompte, DeuxAppareils) {
  FauxNuage nuage;
  BancCompte a(nuage), b(nuage);
  a.connecter(nuage);
  a.executer("INSERT INTO manga (id, titre) VALUES (1, 'Kaze')");
  auto s = a.statut(Methode::Post, "/api/compte/synchroniser");
  // A new account: the first run makes the key.
  EXPECT_EQ(s["erreur"], nullptr);
  EXPECT_EQ(s["cle_presente"], true);
  EXPECT_TRUE(s["derniere_synchro"].is_number_integer());
  EXPECT_EQ(s["en_cours"], false);
  EXPECT_FALSE(nuage.paquets().empty());
  EXPECT_TRUE(synchro::lire_phrase_secours(a.coffre->lire_coffre(ENTREE_CLE).value()));

  // The second device holds no key and the account holds data: the author must enter the words.
  b.connecter(nuage);
  s = b.statut(Methode::Post, "/api/compte/synchroniser");
  EXPECT_EQ(s["erreur"], "cle_absente");
  EXPECT_EQ(s["cle_presente"], false);
  EXPECT_EQ(s["derniere_synchro"], nullptr);

  b.statut(Methode::Post, "/api/compte/cle",
           json::ecrire(json::Json{{"phrase", a.coffre->lire_coffre(ENTREE_CLE).value()}}));
  s = b.statut(Methode::Post, "/api/compte/synchroniser");
  EXPECT_EQ(s["erreur"], nullptr);
  EXPECT_EQ(b.entier("SELECT COUNT(*) FROM manga WHERE titre = 'Kaze'"), 1);

  b.executer("UPDATE manga SET titre = 'Kaze no Uta' WHERE titre = 'Kaze'");
  b.statut(Methode::Post, "/api/compte/synchroniser");
  a.statut(Methode::Post, "/api/compte/synchroniser");
  EXPECT_EQ(a.entier("SELECT COUNT(*) FROM manga WHERE titre = 'Kaze no Uta'"), 1);
}

TEST(SynchroCompte, CleIlisibleSurCompteVide) {
  FauxNuage nuage;
  BancCompte b(nuage);
  b.connecter(nuage);
  b.coffre->ecrire_coffre(ENTREE_CLE, "plus une phrase");
  auto s = b.statut(Methode::Post, "/api/compte/synchroniser");
  EXPECT_EQ(s["erreur"], nullptr);
  EXPECT_TRUE(synchro::lire_phrase_secours(b.coffre->lire_coffre(ENTREE_CLE).value()));
}

TEST(SynchroCompte, Echecs) {
  FauxNuage nuage;
  BancCompte b(nuage);
  auto s = b.statut(Methode::Post, "/api/compte/synchroniser");
  EXPECT_EQ(s["erreur"], "pas_connecte");

  b.connecter(nuage);
  s = b.statut(Methode::Post, "/api/compte/synchroniser");
  const auto derniere = s["derniere_synchro"];
  ASSERT_TRUE(derniere.is_number_integer());

  // Offline: the last success stays, in the status and in the file.
  nuage.injecter(PanneNuage{.methode = "GET", .chemin = "/synchro/paquets", .fermer = true});
  s = b.statut(Methode::Post, "/api/compte/synchroniser");
  EXPECT_EQ(s["erreur"], "hors_ligne");
  EXPECT_EQ(s["derniere_synchro"], derniere);
  EXPECT_EQ(s["connecte"], true);

  nuage.injecter(PanneNuage{.methode = "GET", .chemin = "/synchro/paquets", .statut = 429});
  EXPECT_EQ(b.statut(Methode::Post, "/api/compte/synchroniser")["erreur"], "trop_de_demandes");

  // The access token expired and the renewal is refused: the tokens are forgotten.
  nuage.expirer_acces();
  nuage.refuser_renouvellement();
  s = b.statut(Methode::Post, "/api/compte/synchroniser");
  EXPECT_EQ(s["erreur"], "session_expiree");
  EXPECT_EQ(s["connecte"], false);
  EXPECT_FALSE(b.coffre->lire_coffre(ENTREE_ACCES));
  EXPECT_FALSE(b.coffre->lire_coffre(ENTREE_RENOUVELLEMENT));
}

// Each failure, told by the service where the run meets it, answers its own code; only a session
// the service refuses signs out, whatever the words of another failure.
TEST(SynchroCompte, CodeDeChaqueCause) {
  struct Cas {
    std::string nom;
    std::vector<PanneNuage> pannes;
    bool renouvellement_refuse;
    std::string code;
    bool deconnecte;
  };
  const auto paquets = [](std::uint16_t statut, std::string corps, bool premier_seulement = true) {
    return PanneNuage{.methode = "GET",
                      .chemin = "/synchro/paquets",
                      .statut = statut,
                      .corps = std::move(corps),
                      .premier_seulement = premier_seulement};
  };
  const Cas cas[] = {
      {"coupé",
       {PanneNuage{.methode = "GET", .chemin = "/synchro/paquets", .fermer = true}},
       false,
       "hors_ligne",
       false},
      {"429", {paquets(429, R"({"erreur":"lent"})")}, false, "trop_de_demandes", false},
      {"503", {paquets(503, R"({"erreur":"entretien"})")}, false, "serveur", false},
      {"503 aux mots d'un refus",
       {paquets(503, R"({"erreur":"serveur 401 : jeton refusé, invalid_grant"})")},
       false,
       "serveur",
       false},
      {"400 aux mots d'un refus", {paquets(400, R"({"erreur":"serveur 401"})")}, false, "serveur", false},
      {"403 jeton refusé", {paquets(403, R"({"erreur":"jeton refusé"})")}, false, "session_expiree", true},
      {"403 pour autre chose", {paquets(403, R"({"erreur":"interdit"})")}, false, "serveur", false},
      // A page that does not read is the service's failure, not a wrong key.
      {"page illisible", {paquets(200, R"({"paquets":"serveur 401"})")}, false, "serveur", false},
      {"401 après renouvellement",
       {paquets(401, R"({"erreur":"jeton expiré"})", false)},
       false,
       "session_expiree",
       true},
      {"renouvellement refusé", {paquets(401, R"({"erreur":"jeton expiré"})")}, true, "session_expiree", true},
  };
  for (const auto& c : cas) {
    FauxNuage nuage;
    BancCompte b(nuage);
    b.connecter(nuage);
    b.executer("INSERT INTO manga (id, titre) VALUES (1, 'Kaze')");
    ASSERT_EQ(b.statut(Methode::Post, "/api/compte/synchroniser")["erreur"], nullptr) << c.nom;
    b.executer("UPDATE manga SET titre = 'Kaze no Uta'");
    for (const auto& p : c.pannes) nuage.injecter(p);
    if (c.renouvellement_refuse) nuage.refuser_renouvellement();
    const auto s = b.statut(Methode::Post, "/api/compte/synchroniser");
    EXPECT_EQ(s["erreur"], c.code) << c.nom;
    EXPECT_EQ(s["connecte"], !c.deconnecte) << c.nom;
    EXPECT_EQ(!b.coffre->lire_coffre(ENTREE_ACCES), c.deconnecte) << c.nom;
    EXPECT_EQ(!b.coffre->lire_coffre(ENTREE_RENOUVELLEMENT), c.deconnecte) << c.nom;
    // Signed out by the service, the device leaves it as the author's sign-out does: the journal
    // no longer waits for it.
    EXPECT_EQ(b.entier("SELECT count(*) FROM synchro_etat WHERE cle LIKE '%:nuage'") == 0, c.deconnecte) << c.nom;
  }
}

TEST(SynchroCompte, RenouvellementRangeDansLeCoffre) {
  FauxNuage nuage;
  BancCompte b(nuage);
  b.connecter(nuage);
  nuage.expirer_acces();
  auto s = b.statut(Methode::Post, "/api/compte/synchroniser");
  EXPECT_EQ(s["erreur"], nullptr);
  EXPECT_EQ(b.coffre->lire_coffre(ENTREE_ACCES), nuage.acces());
  EXPECT_EQ(b.coffre->lire_coffre(ENTREE_RENOUVELLEMENT), nuage.renouvellement());
  EXPECT_EQ(nuage.acces(), "acces-2");
}

TEST(SynchroCompte, UnRunALaFois) {
  FauxNuage nuage;
  BancCompte b(nuage);
  b.connecter(nuage);
  b.statut(Methode::Post, "/api/compte/synchroniser");
  const auto avant = nuage.nombre_requetes();
  nuage.retenir();
  std::thread premier([&] { b.statut(Methode::Post, "/api/compte/synchroniser"); });
  ASSERT_TRUE(nuage.attendre_requetes(avant + 1));
  auto s = b.statut(Methode::Post, "/api/compte/synchroniser");
  EXPECT_EQ(s["erreur"], "deja_en_cours");
  EXPECT_EQ(s["en_cours"], true);
  nuage.relacher();
  premier.join();
  s = b.statut();
  EXPECT_EQ(s["erreur"], nullptr);
  EXPECT_EQ(s["en_cours"], false);
}

TEST(SynchroCompte, EffacerEnLigne) {
  FauxNuage nuage;
  BancCompte b(nuage);
  b.connecter(nuage);
  b.executer("INSERT INTO manga (id, titre) VALUES (1, 'Kaze')");
  b.statut(Methode::Post, "/api/compte/synchroniser");
  ASSERT_EQ(b.entier("SELECT COUNT(*) FROM synchro_ligne WHERE sale = 1"), 0);

  // Refused: signed in still, and the erase recorded all the same (whether the service deleted
  // anything is not known): the whole state and the mark are owed to it.
  nuage.injecter(PanneNuage{.methode = "DELETE", .chemin = "/synchro/paquets", .statut = 503});
  auto s = b.statut(Methode::Post, "/api/compte/effacer-en-ligne");
  EXPECT_EQ(s["erreur"], "serveur");
  EXPECT_EQ(s["connecte"], true);
  EXPECT_FALSE(nuage.paquets().empty());
  EXPECT_EQ(b.entier("SELECT COUNT(*) FROM synchro_ligne WHERE sale = 1"), 0);
  EXPECT_EQ(b.entier("SELECT COUNT(*) FROM synchro_etat WHERE cle = 'envoye:nuage'"), 0);
  EXPECT_EQ(b.entier("SELECT COUNT(*) FROM synchro_etat WHERE cle = 'effacement:nuage'"), 1);

  s = b.statut(Methode::Post, "/api/compte/effacer-en-ligne");
  EXPECT_EQ(s["erreur"], nullptr);
  EXPECT_EQ(s["connecte"], false);
  EXPECT_EQ(s["cle_presente"], true);
  // All that is left there is the mark that tells the other devices.
  ASSERT_EQ(nuage.paquets().size(), 1u);
  EXPECT_EQ(nuage.paquets()[0].appareil,
            avec_base(b.base, [](Connexion& c) {
              return c.execAndGet("SELECT valeur FROM synchro_etat WHERE cle = 'appareil'").getString();
            }).value());
  // Nothing stamped again: the service is owed the whole state, each row under its own clock.
  EXPECT_EQ(b.entier("SELECT COUNT(*) FROM synchro_ligne WHERE sale = 1"), 0);
  EXPECT_EQ(b.entier("SELECT COUNT(*) FROM synchro_etat WHERE cle LIKE 'envoye:nuage'"), 0);

  // Signed in again, the rows go out again.
  b.connecter(nuage);
  b.statut(Methode::Post, "/api/compte/synchroniser");
  EXPECT_FALSE(nuage.paquets().empty());
}

// Whatever way the author leaves the service (sign-out, erasing it, another address), this
// device forgets its position and mark there: the journal no longer waits for it, and what Drive
// has counts as sent.
TEST(SynchroCompte, QuitterLeServiceOublieSaPosition) {
  struct Cas {
    std::string nom;
    std::string route;
    std::string corps;
  };
  for (const auto& c : std::vector<Cas>{{"deconnexion", "/api/compte/deconnexion", ""},
                                        {"effacement", "/api/compte/effacer-en-ligne", ""},
                                        {"adresse", "/api/compte/adresse", R"({"adresse":"https://nuage.exemple"})"}}) {
    FauxNuage nuage;
    BancCompte b(nuage);
    b.connecter(nuage);
    b.executer("INSERT INTO manga (id, titre) VALUES (1, 'Kaze')");
    ASSERT_EQ(b.statut(Methode::Post, "/api/compte/synchroniser")["erreur"], nullptr) << c.nom;
    ASSERT_EQ(b.entier("SELECT count(*) FROM synchro_etat WHERE cle IN ('curseur:nuage', 'envoye:nuage')"), 2);
    // A change Drive has and the service not yet.
    b.executer("INSERT INTO synchro_etat (cle, valeur) VALUES ('envoye:drive', '1000'), ('curseur:drive', '4')");
    b.executer(
        "INSERT INTO synchro_journal (seq, uuid, hlc, contenu) SELECT 999, uuid, '1:0:a', '{}' FROM synchro_ligne");
    ASSERT_EQ(b.entier("SELECT count(*) FROM synchro_journal WHERE envoye = 0"), 1) << c.nom;

    b.statut(Methode::Post, c.route, c.corps);
    EXPECT_EQ(b.entier("SELECT count(*) FROM synchro_etat WHERE cle LIKE '%:nuage'"), 0) << c.nom;
    EXPECT_EQ(b.entier("SELECT count(*) FROM synchro_journal WHERE envoye = 0"), 0) << c.nom;
    EXPECT_EQ(b.entier("SELECT valeur FROM synchro_etat WHERE cle = 'curseur:drive'"), 4) << c.nom;
  }
}

// Each run of a signed-in device with nothing to send is one fetch.
TEST(SynchroCompte, Boucle) {
  FauxNuage nuage;
  BancCompte b(nuage);
  b.connecter(nuage);
  b.statut(Methode::Post, "/api/compte/synchroniser");
  b.statut(Methode::Post, "/api/compte/synchroniser");
  const auto avant = nuage.nombre_requetes();
  b.etat->temps.premiere_attente = std::chrono::milliseconds(1);
  b.etat->temps.periode = std::chrono::hours(1);
  // A wake-up given before the first run does not end the first wait: it makes a second run
  // follow the first.
  reveiller(*b.etat);
  TacheCompte tache(b.etat, chemin_base(b));
  ASSERT_TRUE(nuage.attendre_requetes(avant + 2));
  // Then only a wake-up makes a run within the hour.
  reveiller(*b.etat);
  ASSERT_TRUE(nuage.attendre_requetes(avant + 3));
  tache.arreter();
}

TEST(SynchroCompte, ArretHorsLigneDansLeDelai) {
  FauxNuage nuage;
  BancCompte b(nuage);
  b.connecter(nuage);
  b.statut(Methode::Post, "/api/compte/synchroniser");
  b.executer("INSERT INTO manga (id, titre) VALUES (1, 'Kaze')");
  const auto avant = nuage.nombre_requetes();
  // The service takes requests and never answers them.
  nuage.retenir();
  b.etat->temps.premiere_attente = std::chrono::milliseconds(1);
  TacheCompte tache(b.etat, chemin_base(b));
  ASSERT_TRUE(nuage.attendre_requetes(avant + 1));  // the loop's run is inside a fetch
  arreter_compte(*b.etat, &tache, chemin_base(b), std::chrono::steady_clock::now() + std::chrono::milliseconds(300));
  // Back while the service still holds the request: the loop's run was stopped at the deadline
  // and no last run started after it.
  EXPECT_EQ(nuage.nombre_requetes(), avant + 1);
  auto s = b.statut();
  EXPECT_EQ(s["en_cours"], false);
  EXPECT_EQ(s["erreur"], "hors_ligne");
  nuage.relacher();
}

TEST(SynchroCompte, DerniereSynchroALArret) {
  FauxNuage nuage;
  BancCompte b(nuage);
  b.connecter(nuage);
  b.statut(Methode::Post, "/api/compte/synchroniser");
  // Nothing waits to be sent: the shutdown sends nothing.
  auto avant = nuage.nombre_requetes();
  arreter_compte(*b.etat, nullptr, chemin_base(b));
  EXPECT_EQ(nuage.nombre_requetes(), avant);

  FauxNuage nuage2;
  BancCompte c(nuage2);
  c.connecter(nuage2);
  c.statut(Methode::Post, "/api/compte/synchroniser");
  c.executer("INSERT INTO manga (id, titre) VALUES (1, 'Kaze')");
  const auto paquets = nuage2.paquets().size();
  arreter_compte(*c.etat, nullptr, chemin_base(c));
  EXPECT_EQ(nuage2.paquets().size(), paquets + 1);
}

}  // namespace
}  // namespace zarn::compte
