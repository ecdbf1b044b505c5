// Google sync runs, the copy routes, the loop and the shutdown run against the stand-in Google,
// real database files and the routes as the program registers them.
#include "serveur/google/synchro.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <thread>

#include "kit_test/relais_lent.hpp"
#include "noyau/synchro/cle.hpp"
#include "serveur/google/copies.hpp"
#include "serveur/google/routes_synchro.hpp"
#include "serveur/google/tests/banc_google.hpp"

namespace zarn::google {
namespace {

using http::Methode;
using zarn::test::BancGoogle;
using zarn::test::FauxGoogle;
using zarn::test::PanneGoogle;

// The stand-in's bench with this file's routes too.
struct Poste : BancGoogle {
  explicit Poste(const FauxGoogle& faux, std::optional<std::string> client_id = "client-essai")
      : BancGoogle(faux, std::move(client_id)) {
    EtatServeur serveur;
    serveur.google = etat;
    serveur.base = base;
    serveur.chemin_base = source.chemin_base;
    inscrire_routes_google_synchro(routeur, serveur);
  }
  json::Json synchroniser() { return statut(Methode::Post, "/api/google/synchroniser"); }
  void executer(const std::string& sql) {
    ASSERT_TRUE(avec_base(base, [&](Connexion& c) { c.exec(sql); }));
  }
  std::string uuid(std::int64_t manga) {
    return avec_base(base,
                     [&](Connexion& c) {
                       return zarn::test::texte(
                           c, "SELECT uuid FROM synchro_ligne WHERE table_nom = 'manga' AND rowid_local = " +
                                  std::to_string(manga));
                     })
        .value();
  }
  std::string phrase() { return coffre->lire_coffre(ENTREE_CLE_GOOGLE).value(); }
  // A world picture of manga 1, written as it is (an older version stored them uncleaned); its id.
  std::int64_t image(const std::string& nom, const std::string& octets, const std::string& genre = "image/svg+xml") {
    return avec_base(base,
                     [&](Connexion& c) {
                       SQLite::Statement st(
                           c,
                           "INSERT INTO lore_image (manga_id, nom, genre_image, largeur, hauteur, origine, image) "
                           "VALUES (1, ?1, ?3, 400, 300, 'import', ?2)");
                       st.bind(1, nom);
                       st.bind(3, genre);
                       st.bind(2, octets.data(), static_cast<int>(octets.size()));
                       st.exec();
                       return c.getLastInsertRowid();
                     })
        .value();
  }
};

// Drive over a slow link, the whole run through it: a request lasts as long as its bytes keep
// moving (a piece of several megabytes at 1 MB/s, far past the inactivity limit), a Drive gone
// silent ends the run offline once nothing moved for that limit, and a transfer still moving at the
// whole-request bound reached Drive over a link too slow for it.
TEST(SynchroGoogle, LienLentEtDriveMuet) {
  FauxGoogle faux;
  Poste a(faux), b(faux);
  a.connecter(faux);
  a.executer("INSERT INTO manga (titre) VALUES ('Kaze')");
  const std::string image = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(3'000'000, 'p');
  a.image("Continent", image, "image/png");
  ASSERT_EQ(a.synchroniser()["erreur"], nullptr);

  b.connecter(faux);
  ASSERT_TRUE(b.coffre->ecrire_coffre(ENTREE_CLE_GOOGLE, a.phrase()));
  zarn::test::RelaisLent lien(faux.port(), 1'000'000);
  b.etat->adresses = adresses_google(lien.adresse(), lien.adresse(), lien.adresse());
  using std::chrono::seconds;
  const auto run = [&](service::DelaisService delais) {
    const auto issue = synchroniser_google(*b.etat, b.source, delais, false);
    return issue ? std::string() : issue.error();
  };

  faux.injecter(PanneGoogle{.methode = "GET", .chemin = "/drive/v3/files", .delai = std::chrono::hours(1)});
  EXPECT_EQ(run({seconds(1), seconds(60)}), "hors_ligne");
  EXPECT_EQ(b.statut()["statut"], "hors_ligne");
  faux.effacer_pannes();
  EXPECT_EQ(run({seconds(1), seconds(2)}), "lien_trop_lent");
  EXPECT_EQ(b.entier("SELECT count(*) FROM lore_image"), 0);

  EXPECT_EQ(run({seconds(1), seconds(60)}), "");
  EXPECT_EQ(b.entier("SELECT length(image) FROM lore_image"), static_cast<std::int64_t>(image.size()));
  EXPECT_GT(lien.octets_relayes(), image.size());
}

// A world picture an older version stored and the cleaner refuses stays on its device: the run
// goes through, the status names it, the other device gets everything else.
TEST(SynchroGoogle, UneImageRefuseeResteIciEtLeStatutLaNomme) {
  FauxGoogle faux;
  Poste a(faux), b(faux);
  a.connecter(faux);
  a.executer("INSERT INTO manga (titre) VALUES ('Kaze')");
  const auto id = a.image("Carte ancienne", R"(<svg xmlns="http://www.w3.org/2000/svg"><g></svg>)");
  const auto s = a.synchroniser();
  EXPECT_EQ(s["erreur"], nullptr);
  EXPECT_EQ(s["statut"], "a_jour");
  EXPECT_EQ(s["images_a_remplacer"],
            json::Json::array({json::Json{
                {"table", "lore_image"}, {"id", id}, {"manga_id", 1}, {"manga", "Kaze"}, {"nom", "Carte ancienne"}}}));

  b.connecter(faux);
  ASSERT_TRUE(b.coffre->ecrire_coffre(ENTREE_CLE_GOOGLE, a.phrase()));
  EXPECT_EQ(b.synchroniser()["erreur"], nullptr);
  EXPECT_EQ(b.entier("SELECT count(*) FROM manga WHERE titre = 'Kaze'"), 1);
  EXPECT_EQ(b.entier("SELECT count(*) FROM lore_image"), 0);
  EXPECT_EQ(b.statut()["images_a_remplacer"], json::Json::array());
}

std::size_t tetes_de_copie(const FauxGoogle& faux) {
  std::size_t n = 0;
  for (const auto& f : faux.fichiers()) n += f.nom.starts_with(PREFIXE_TETE_COPIE) ? 1 : 0;
  return n;
}

TEST(SynchroGoogle, DeuxAppareilsEtCopies) {
  FauxGoogle faux;
  Poste a(faux), b(faux);
  a.connecter(faux);
  a.executer("INSERT INTO manga (titre) VALUES ('Kaze')");
  auto s = a.synchroniser();
  // An empty folder: the first device makes the key; the cycle, the copy and the presence go up.
  EXPECT_EQ(s["erreur"], nullptr);
  EXPECT_EQ(s["statut"], "a_jour");
  ASSERT_TRUE(s["derniere_synchro"].is_number_integer());
  ASSERT_EQ(s["appareils"].size(), 1u);
  EXPECT_EQ(s["appareils"][0]["genre"], "PC");
  EXPECT_EQ(s["appareils"][0]["celui_ci"], true);
  EXPECT_GT(s["espace_octets"].get<std::uint64_t>(), 0u);
  EXPECT_EQ(tetes_de_copie(faux), 1u);
  std::ifstream f(a.rep.chemin() / FICHIER_GOOGLE);
  const std::string texte((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  EXPECT_EQ(json::lire(texte).value()["derniere_synchro"], s["derniere_synchro"]);

  // The second device needs the key first.
  b.connecter(faux);
  s = b.synchroniser();
  EXPECT_EQ(s["erreur"], "cle_absente");
  EXPECT_EQ(s["derniere_synchro"], nullptr);
  ASSERT_TRUE(b.coffre->ecrire_coffre(ENTREE_CLE_GOOGLE, a.phrase()));
  s = b.synchroniser();
  EXPECT_EQ(s["erreur"], nullptr);
  EXPECT_EQ(b.entier("SELECT COUNT(*) FROM manga WHERE titre = 'Kaze'"), 1);
  ASSERT_EQ(s["appareils"].size(), 2u);
  EXPECT_EQ(s["appareils"][0]["celui_ci"], true);
  EXPECT_EQ(s["appareils"][1]["celui_ci"], false);

  b.executer("UPDATE manga SET titre = 'Kaze no Uta'");
  b.synchroniser();
  a.synchroniser();
  EXPECT_EQ(a.entier("SELECT COUNT(*) FROM manga WHERE titre = 'Kaze no Uta'"), 1);

  // The copy is listed on both devices; b has the project through the sync.
  auto liste = b.appeler(Methode::Get, "/api/google/copies");
  ASSERT_EQ(liste.statut, 200) << liste.corps;
  auto copies = json::lire(liste.corps).value();
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(copies[0]["projet"], a.uuid(1));
  EXPECT_EQ(copies[0]["titre"], "Kaze");  // the copy of the first run: 10 minutes have not passed
  EXPECT_EQ(copies[0]["ici"], true);
  auto r = b.appeler(Methode::Post, "/api/google/copies/recuperer", json::ecrire(json::Json{{"projet", a.uuid(1)}}));
  ASSERT_EQ(r.statut, 200) << r.corps;
  EXPECT_EQ(json::lire(r.corps).value()["titre"], "Kaze (copie)");
  EXPECT_EQ(b.entier("SELECT COUNT(*) FROM manga"), 2);

  // A project deleted here stays listed, not here.
  a.executer("DELETE FROM manga");
  copies = json::lire(a.appeler(Methode::Get, "/api/google/copies").corps).value();
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(copies[0]["ici"], false);

  // Without the database's answer, no copy is said to be missing here: the listing fails.
  a.executer("ALTER TABLE synchro_ligne RENAME TO synchro_ligne_ailleurs");
  liste = a.appeler(Methode::Get, "/api/google/copies");
  EXPECT_EQ(liste.statut, 422);
  EXPECT_EQ(liste.corps, R"({"code":"interne","message":""})");
}

TEST(SynchroGoogle, RefusDesRoutesDeCopie) {
  FauxGoogle faux;
  Poste p(faux), sans_client(faux, std::nullopt);
  struct Cas {
    const char* nom;
    Poste* poste;
    Methode methode;
    std::string cible;
    std::string corps;
    std::string code;
  };
  const auto corps = [](const std::string& projet) { return json::ecrire(json::Json{{"projet", projet}}); };
  const std::string absent(32, 'e');
  const std::vector<Cas> cas = {
      {"liste non configurée", &sans_client, Methode::Get, "/api/google/copies", "", "google_non_configure"},
      {"liste déconnectée", &p, Methode::Get, "/api/google/copies", "", "pas_connecte"},
      {"projet trop court", &p, Methode::Post, "/api/google/copies/recuperer", corps("abc"), "projet_invalide"},
      {"projet en majuscules", &p, Methode::Post, "/api/google/copies/recuperer", corps(std::string(32, 'A')),
       "projet_invalide"},
      {"projet qui change la requête", &p, Methode::Post, "/api/google/copies/recuperer",
       corps(std::string(30, 'a') + "' or name contains '"), "projet_invalide"},
      {"restauration déconnectée", &p, Methode::Post, "/api/google/copies/recuperer", corps(absent), "pas_connecte"},
  };
  for (const auto& k : cas) {
    SCOPED_TRACE(k.nom);
    const auto r = k.poste->appeler(k.methode, k.cible, k.corps);
    EXPECT_EQ(r.statut, 422);
    EXPECT_EQ(r.corps, R"({"code":")" + k.code + R"(","message":""})");
  }
  EXPECT_TRUE(faux.requetes().empty());

  // Signed in: a project without a copy has a code of its own, the body's shape is checked first.
  p.connecter(faux);
  auto r = p.appeler(Methode::Post, "/api/google/copies/recuperer", corps(absent));
  EXPECT_EQ(r.statut, 422);
  EXPECT_EQ(r.corps, R"({"code":"introuvable","message":""})");
  r = p.appeler(Methode::Post, "/api/google/copies/recuperer", R"({"projet":12})");
  // The framework's own refusal, in plain text.
  EXPECT_EQ(r.statut, 422);
  EXPECT_FALSE(json::lire(r.corps)) << r.corps;
  // That restore made the key of the empty folder; another key here no longer opens anything.
  ASSERT_TRUE(p.coffre->ecrire_coffre(ENTREE_CLE_GOOGLE, synchro::phrase_de_cle(*synchro::nouvelle_cle_compte())));
  r = p.appeler(Methode::Get, "/api/google/copies");
  EXPECT_EQ(r.statut, 422);
  EXPECT_EQ(r.corps, R"({"code":"cle_differente","message":""})");
}

// Google ending the sign-in while the author lists or restores a copy signs out as a run does:
// the device leaves the Drive, and the journal no longer waits for it.
TEST(SynchroGoogle, UnRefusDuJetonPendantLesCopiesQuitteLeDrive) {
  const std::string projet(32, 'e');
  const std::pair<Methode, std::string> routes[] = {{Methode::Get, ""},
                                                    {Methode::Post, json::ecrire(json::Json{{"projet", projet}})}};
  for (const auto& [methode, corps] : routes) {
    SCOPED_TRACE(corps);
    FauxGoogle faux;
    Poste p(faux);
    p.connecter(faux);
    p.executer("INSERT INTO manga (titre) VALUES ('Kaze')");
    ASSERT_EQ(p.synchroniser()["erreur"], nullptr);
    ASSERT_GT(p.entier("SELECT count(*) FROM synchro_etat WHERE cle LIKE '%:drive'"), 0);
    faux.injecter(
        PanneGoogle{.methode = "POST", .chemin = "/token", .statut = 400, .corps = R"({"error":"invalid_grant"})"});
    faux.expirer_acces();
    const auto r =
        p.appeler(methode, methode == Methode::Get ? "/api/google/copies" : "/api/google/copies/recuperer", corps);
    EXPECT_EQ(r.corps, R"({"code":"session_expiree","message":""})");
    EXPECT_FALSE(p.coffre->lire_coffre(ENTREE_RENOUVELLEMENT_GOOGLE));
    EXPECT_EQ(p.entier("SELECT count(*) FROM synchro_etat WHERE cle LIKE '%:drive'"), 0);
  }
}

TEST(SynchroGoogle, EchecsDuRun) {
  FauxGoogle faux;
  Poste p(faux), sans_client(faux, std::nullopt);
  EXPECT_EQ(sans_client.synchroniser()["erreur"], "google_non_configure");
  EXPECT_EQ(p.synchroniser()["erreur"], "pas_connecte");

  p.connecter(faux);
  auto s = p.synchroniser();
  ASSERT_EQ(s["erreur"], nullptr);
  const auto derniere = s["derniere_synchro"];
  const auto appareils = s["appareils"];

  // Offline: the last success, the devices and the storage stay.
  faux.injecter(PanneGoogle{.methode = "GET", .chemin = "/drive/v3/files", .fermer = true, .premier_seulement = false});
  s = p.synchroniser();
  EXPECT_EQ(s["erreur"], "hors_ligne");
  EXPECT_EQ(s["statut"], "hors_ligne");
  EXPECT_EQ(s["derniere_synchro"], derniere);
  EXPECT_EQ(s["appareils"], appareils);
  faux.effacer_pannes();

  // A refused grant signs out.
  faux.injecter(
      PanneGoogle{.methode = "POST", .chemin = "/token", .statut = 400, .corps = R"({"error":"invalid_grant"})"});
  faux.expirer_acces();
  s = p.synchroniser();
  EXPECT_EQ(s["erreur"], "session_expiree");
  EXPECT_EQ(s["connecte"], false);
}

// Each failure, told by Google where the run meets it, answers its own code; only a grant the
// token endpoint refuses signs out, whatever the words of another failure.
TEST(SynchroGoogle, CodeDeChaqueCause) {
  struct Cas {
    std::string nom;
    PanneGoogle panne;
    std::string code;
    bool deconnecte;
  };
  const auto jeton = [](std::uint16_t statut, std::string corps) {
    return PanneGoogle{.methode = "POST", .chemin = "/token", .statut = statut, .corps = std::move(corps)};
  };
  const auto liste = [](std::uint16_t statut, std::string corps) {
    return PanneGoogle{.methode = "GET",
                       .chemin = "/drive/v3/files",
                       .statut = statut,
                       .corps = std::move(corps),
                       .premier_seulement = false};
  };
  const Cas cas[] = {
      {"jeton 400 invalid_grant", jeton(400, R"({"error":"invalid_grant"})"), "session_expiree", true},
      {"jeton 401", jeton(401, R"({"error":"invalid_client"})"), "session_expiree", true},
      {"jeton 403", jeton(403, R"({"error":"access_denied"})"), "trop_de_demandes", false},
      {"jeton 429", jeton(429, "{}"), "trop_de_demandes", false},
      {"jeton 500 au nom voisin", jeton(500, R"({"error":"invalid_grant_ou_pas"})"), "serveur", false},
      {"jeton sans access_token", jeton(200, R"({"expires_in":10,"error":"invalid_grant"})"), "serveur", false},
      {"jeton coupé", PanneGoogle{.methode = "POST", .chemin = "/token", .fermer = true}, "hors_ligne", false},
      {"drive 403", liste(403, R"({"error":{"errors":[{"reason":"rateLimitExceeded"}]}})"), "trop_de_demandes", false},
      {"drive 500 aux mots d'un refus", liste(500, R"({"error":{"errors":[{"reason":"invalid_grant"}]}})"), "serveur",
       false},
      // Drive still refusing a token just given is Drive's failure: the grant stands.
      {"drive 401", liste(401, R"({"error":{"errors":[{"reason":"authError"}]}})"), "serveur", false},
  };
  for (const auto& c : cas) {
    FauxGoogle faux;
    Poste p(faux);
    p.connecter(faux);
    p.executer("INSERT INTO manga (titre) VALUES ('Kaze')");
    ASSERT_EQ(p.synchroniser()["erreur"], nullptr) << c.nom;
    p.executer("UPDATE manga SET titre = 'Kaze no Uta'");
    faux.injecter(c.panne);
    const auto s = p.synchroniser();
    EXPECT_EQ(s["erreur"], c.code) << c.nom;
    EXPECT_EQ(s["connecte"], !c.deconnecte) << c.nom;
    EXPECT_EQ(!p.coffre->lire_coffre(ENTREE_RENOUVELLEMENT_GOOGLE), c.deconnecte) << c.nom;
    // Signed out by Google, the device leaves the Drive as the author's sign-out does: the journal
    // no longer waits for it.
    EXPECT_EQ(p.entier("SELECT count(*) FROM synchro_etat WHERE cle LIKE '%:drive'") == 0, c.deconnecte) << c.nom;
  }
}

TEST(SynchroGoogle, UneCopieEnEchecNArretePasLeRun) {
  FauxGoogle faux;
  Poste p(faux);
  p.connecter(faux);
  p.executer("INSERT INTO manga (titre) VALUES ('Un')");
  p.executer("INSERT INTO manga (titre) VALUES ('Deux')");
  const auto deux = p.uuid(2);
  // The first project lost its sync line: its copy fails, the second one goes, the run succeeds.
  p.executer("DELETE FROM synchro_ligne WHERE table_nom = 'manga' AND rowid_local = 1");
  const auto s = p.synchroniser();
  EXPECT_EQ(s["erreur"], nullptr);
  EXPECT_TRUE(s["derniere_synchro"].is_number_integer());
  ASSERT_EQ(tetes_de_copie(faux), 1u);
  for (const auto& f : faux.fichiers())
    if (f.nom.starts_with(PREFIXE_TETE_COPIE)) {
      EXPECT_EQ(f.nom, "zarn-p-" + deux);
    }
}

TEST(SynchroGoogle, UnSeulRunALaFois) {
  FauxGoogle faux;
  Poste p(faux);
  p.connecter(faux);
  ASSERT_EQ(p.synchroniser()["erreur"], nullptr);
  // The stand-in holds the next run's first Drive listing.
  faux.injecter(
      PanneGoogle{.methode = "GET", .chemin = "/drive/v3/files", .statut = 503, .delai = std::chrono::seconds(20)});
  const auto avant = faux.requetes().size();
  auto premier = std::async(std::launch::async, [&] { return p.synchroniser(); });
  ASSERT_TRUE(faux.attendre_requetes(avant + 1));
  auto s = p.synchroniser();
  EXPECT_EQ(s["erreur"], "deja_en_cours");
  EXPECT_EQ(s["statut"], "en_cours");
  // The held run is let go by the shutdown's deadline, and overwrites the code.
  p.etat->arret.demander();
  s = premier.get();
  EXPECT_EQ(s["erreur"], "hors_ligne");
  EXPECT_NE(s["statut"], "en_cours");
}

TEST(SynchroGoogle, ConflitsVusEtRenouvellement) {
  FauxGoogle faux;
  Poste p(faux);
  p.connecter(faux);
  faux.tourner_renouvellement();
  ASSERT_EQ(p.synchroniser()["erreur"], nullptr);
  // The refresh brought another refresh token: the vault has it.
  EXPECT_EQ(p.coffre->lire_coffre(ENTREE_RENOUVELLEMENT_GOOGLE), faux.renouvellement());
  {
    std::lock_guard l(p.etat->verrou);
    p.etat->donnees.conflits = 3;
  }
  EXPECT_EQ(p.statut()["statut"], "conflit");
  EXPECT_EQ(p.statut(Methode::Post, "/api/google/conflits-vus")["conflits"], 0);
  EXPECT_EQ(p.statut(Methode::Post, "/api/google/conflits-vus")["conflits"], 0);
}

TEST(SynchroGoogle, LaBouclePuisLeDernierRunSansCopie) {
  FauxGoogle faux;
  Poste p(faux);
  p.connecter(faux);
  p.executer("INSERT INTO manga (titre) VALUES ('Kaze')");
  EXPECT_TRUE(*compter_en_attente(p.source));
  {
    TacheGoogle tache(p.etat, p.source, ReglesBoucle{.premiere_attente = std::chrono::milliseconds(0)});
    // The first turn runs at once; stopping lets that run end.
    ASSERT_TRUE(faux.attendre_requetes(1));
    tache.arreter();
  }
  EXPECT_FALSE(p.statut()["derniere_synchro"].is_null());
  EXPECT_FALSE(*compter_en_attente(p.source));
  ASSERT_EQ(tetes_de_copie(faux), 1u);

  // A change waits and the copy's spacing has passed: the last run sends the change, no copy.
  p.executer("UPDATE manga SET titre = 'Kaze no Uta'");
  p.executer("UPDATE synchro_etat SET valeur = '0' WHERE cle LIKE 'copie_ms:%'");
  const auto copie_avant = faux.fichiers();
  arreter_google(*p.etat, nullptr, p.source);
  EXPECT_FALSE(*compter_en_attente(p.source));
  EXPECT_EQ(p.statut()["erreur"], nullptr);
  for (const auto& f : faux.fichiers())
    if (f.nom.starts_with(PREFIXE_TETE_COPIE))
      for (const auto& avant : copie_avant)
        if (avant.id == f.id) {
          EXPECT_EQ(f.proprietes, avant.proprietes);
        }
}

TEST(SynchroGoogle, LeDernierRunTientSonDelai) {
  FauxGoogle faux;
  Poste p(faux);
  p.connecter(faux);
  ASSERT_EQ(p.synchroniser()["erreur"], nullptr);
  p.executer("INSERT INTO manga (titre) VALUES ('Kaze')");
  // The stand-in never answers the last run's first listing.
  faux.injecter(
      PanneGoogle{.methode = "GET", .chemin = "/drive/v3/files", .statut = 503, .delai = std::chrono::seconds(60)});
  const auto avant = faux.requetes().size();
  const auto debut = std::chrono::steady_clock::now();
  arreter_google(*p.etat, nullptr, p.source, std::chrono::steady_clock::now() + std::chrono::milliseconds(500));
  // Far below the 8 s each of the last run's requests may take: the deadline stopped it.
  EXPECT_LT(std::chrono::steady_clock::now() - debut, std::chrono::seconds(6));
  EXPECT_GT(faux.requetes().size(), avant);
  EXPECT_EQ(p.statut()["erreur"], "hors_ligne");
  EXPECT_TRUE(*compter_en_attente(p.source));
}

// An address variable of Google refused at start: Google is off. A signed-in account's routes say
// so and reach nothing, not even Google's public hosts; signing out is this device's alone.
TEST(ConnexionGoogle, AdresseRefuseeNeJointRien) {
  FauxGoogle faux;
  Poste b(faux);
  b.connecter(faux);
  b.etat->adresses = tl::unexpected(config::AdresseRefusee{"ZARN_GOOGLE_JETON_ADRESSE"});
  struct Cas {
    Methode methode;
    std::string cible;
  };
  for (const auto& c : std::vector<Cas>{{Methode::Post, "/api/google/connexion"},
                                        {Methode::Post, "/api/google/synchroniser"},
                                        {Methode::Post, "/api/google/effacer-en-ligne"}}) {
    SCOPED_TRACE(c.cible);
    const auto s = b.statut(c.methode, c.cible);
    EXPECT_EQ(s["erreur"], "adresse_refusee");
    EXPECT_EQ(s["adresse_refusee"], "ZARN_GOOGLE_JETON_ADRESSE");
    EXPECT_EQ(s["connexion_en_attente"], false);
  }
  const auto copies = b.appeler(Methode::Get, "/api/google/copies");
  EXPECT_NE(copies.statut, 200);
  EXPECT_NE(copies.corps.find("adresse_refusee"), std::string::npos) << copies.corps;
  const auto s = b.statut(Methode::Post, "/api/google/deconnexion");
  EXPECT_EQ(s["connecte"], false);
  EXPECT_EQ(s["accueil"], false);
  EXPECT_TRUE(b.ouvreur->liens().empty());
  EXPECT_TRUE(faux.requetes().empty());
}

}  // namespace
}  // namespace zarn::google
