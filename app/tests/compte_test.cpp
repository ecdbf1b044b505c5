// The cloud account against the real program and the stand-in cloud: the browser sign-in through
// the simulated return, the status before and after, two devices syncing, the key routes, erasing
// the online data, sign-out, the agent through the relay with no provider key (answering while a
// sync waits on the service), a session the service refuses, the health probe while the vault
// takes its time, closing offline within the shutdown's deadline; and what the sync survives: a
// 38 MiB world picture, a change stamped with the largest clock, a service that never stops paging.
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <tuple>

#include "app/tests/zarn_nuage.hpp"
#include "bench/pic_memoire.hpp"
#include "kit_test/client_http.hpp"
#include "kit_test/faux_nuage.hpp"
#include "kit_test/png.hpp"
#include "kit_test/repertoire.hpp"
#include "kit_test/zarn_lance.hpp"
#include "noyau/fil_reseau.hpp"
#include "noyau/secret.hpp"
#include "noyau/synchro/cle.hpp"
#include "noyau/synchro/client_nuage.hpp"
#include "noyau/synchro/scellement.hpp"
#include "types/json.hpp"

using namespace zarn;
using namespace zarn::test;
using json::Json;

namespace {

TEST(CompteBoutEnBout, ConnexionSynchroCleEffacementDeconnexion) {
  FauxNuage nuage;
  ZarnCompte a(nuage), b(nuage);
  auto s = a.json_de("GET", "/api/compte");
  EXPECT_EQ(s["adresse"], nuage.adresse());
  EXPECT_EQ(s["connecte"], false);
  EXPECT_EQ(s["agent_en_ligne"], false);
  EXPECT_EQ(a.envoyer("GET", "/api/compte/cle").statut, 404);
  // The return needs no session, the other routes do.
  EXPECT_EQ(a.envoyer("GET", "/api/compte", {}, false).statut, 401);

  a.connecter(nuage);
  s = a.json_de("GET", "/api/compte");
  EXPECT_EQ(s["connecte"], true);
  EXPECT_EQ(s["email"], "auteur@exemple.fr");
  EXPECT_EQ(s["credits"], 100);
  EXPECT_EQ(s["agent_en_ligne"], true);

  a.creer_manga("Kaze");
  s = a.json_de("POST", "/api/compte/synchroniser");
  EXPECT_EQ(s["erreur"], nullptr);
  EXPECT_EQ(s["cle_presente"], true);
  auto cle = a.envoyer("GET", "/api/compte/cle");
  ASSERT_EQ(cle.statut, 200);
  EXPECT_EQ(*cle.entete("cache-control"), "no-store");
  const std::string phrase = json::lire(cle.corps).value()["phrase"];

  // The second device: the QR text is refused, the words are taken.
  b.connecter(nuage);
  s = b.json_de("POST", "/api/compte/cle", json::ecrire(Json{{"phrase", "zarn-cle:1:nohdlSrTYsrrTv40qOkb0g"}}));
  EXPECT_EQ(s["erreur"], "phrase_invalide");
  s = b.json_de("POST", "/api/compte/cle", json::ecrire(Json{{"phrase", phrase}}));
  EXPECT_EQ(s["erreur"], nullptr);
  s = b.json_de("POST", "/api/compte/synchroniser");
  EXPECT_EQ(s["erreur"], nullptr);
  EXPECT_EQ(b.titres(), std::vector<std::string>{"Kaze"});
  b.creer_manga("Uta");
  b.json_de("POST", "/api/compte/synchroniser");
  a.json_de("POST", "/api/compte/synchroniser");
  auto titres = a.titres();
  std::sort(titres.begin(), titres.end());
  EXPECT_EQ(titres, (std::vector<std::string>{"Kaze", "Uta"}));

  // Erasing online: the service's packets go but the mark that tells the other devices, the account
  // signs out, the key stays.
  s = a.json_de("POST", "/api/compte/effacer-en-ligne");
  EXPECT_EQ(s["erreur"], nullptr);
  EXPECT_EQ(s["connecte"], false);
  EXPECT_EQ(s["cle_presente"], true);
  EXPECT_EQ(nuage.paquets().size(), 1u);
  // Every row was marked to go out again: signed in again, they do.
  a.connecter(nuage);
  a.json_de("POST", "/api/compte/synchroniser");
  EXPECT_GT(nuage.paquets().size(), 1u);

  s = a.json_de("POST", "/api/compte/deconnexion");
  EXPECT_EQ(s["connecte"], false);
  EXPECT_EQ(s["email"], nullptr);
  EXPECT_EQ(nuage.deconnexions().size(), 2u);

  // The service refuses the tokens: the device forgets them.
  nuage.expirer_acces();
  nuage.refuser_renouvellement();
  s = b.json_de("POST", "/api/compte/synchroniser");
  EXPECT_EQ(s["erreur"], "session_expiree");
  EXPECT_EQ(s["connecte"], false);
}

TEST(CompteBoutEnBout, AgentParLeRelaisSansCle) {
  FauxNuage nuage;
  ZarnCompte z(nuage);
  const auto manga = z.creer_manga("Kaze");
  const std::string cible = "/api/mangas/" + std::to_string(manga) + "/agent";
  const std::string demande = json::ecrire(Json{{"message", "Bonjour"}});
  // Neither a provider key nor an account: the agent answers without any model, the relay unasked.
  auto r = z.envoyer("POST", cible, demande);
  EXPECT_EQ(nuage.nombre_requetes(), 0u) << r.corps;

  z.connecter(nuage);
  nuage.texte_agent("Bonjour depuis le relais.");
  r = z.envoyer("POST", cible, demande);
  ASSERT_EQ(r.statut, 200) << r.corps;
  const auto vue = json::lire(r.corps).value();
  ASSERT_FALSE(vue["repliques"].empty());
  EXPECT_NE(vue["repliques"].back()["reponse"].get<std::string>().find("Bonjour depuis le relais."), std::string::npos)
      << r.corps;
  EXPECT_EQ(z.json_de("GET", "/api/compte")["credits"], 99);
}

// The agent's question through the relay while a sync run is inside an exchange the service holds:
// the run holds no lock across the network, so the question is answered in its own time.
TEST(CompteBoutEnBout, RelaisPendantUneSynchroRetenue) {
  FauxNuage nuage;
  ZarnCompte z(nuage);
  z.connecter(nuage);
  const auto manga = z.creer_manga("Kaze");
  // A first run makes the account's key: the next one starts with its fetch.
  ASSERT_EQ(z.synchroniser()["erreur"], nullptr);
  nuage.texte_agent("Bonjour depuis le relais.");
  nuage.retenir();
  const auto avant = nuage.nombre_requetes();
  auto synchro = std::async(std::launch::async, [&] { return z.envoyer("POST", "/api/compte/synchroniser"); });
  ASSERT_TRUE(nuage.attendre_requetes(avant + 1));
  auto question = std::async(std::launch::async, [&] {
    return z.envoyer("POST", "/api/mangas/" + std::to_string(manga) + "/agent",
                     json::ecrire(Json{{"message", "Bonjour"}}));
  });
  // The held run ends on its own once nothing moved for the inactivity limit, and a question stuck
  // behind it would be answered then: the question comes first, while the run still waits.
  const bool repondu = question.wait_for(synchro::DELAIS_NUAGE.inactivite) == std::future_status::ready;
  const bool synchro_finie = synchro.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  nuage.relacher();
  ASSERT_TRUE(repondu) << "la question attend la synchronisation";
  EXPECT_FALSE(synchro_finie);
  const auto r = question.get();
  ASSERT_EQ(r.statut, 200) << r.corps;
  EXPECT_NE(r.corps.find("Bonjour depuis le relais."), std::string::npos) << r.corps;
  EXPECT_EQ(json::lire(synchro.get().corps).value()["erreur"], nullptr);
}

// The service refusing the session itself signs the device out, whichever request meets it: a
// relay call whose renewal is refused, a sync answered 403 "jeton refusé".
TEST(CompteBoutEnBout, SessionRefuseeDeconnecte) {
  struct Cas {
    std::string nom;
    std::function<void(FauxNuage&, const ZarnCompte&, std::int64_t)> faire;
  };
  const std::vector<Cas> cas{
      {"renouvellement refusé au relais",
       [](FauxNuage& nuage, const ZarnCompte& z, std::int64_t manga) {
         nuage.expirer_acces();
         nuage.refuser_renouvellement();
         const auto r = z.envoyer("POST", "/api/mangas/" + std::to_string(manga) + "/agent",
                                  json::ecrire(Json{{"message", "Bonjour"}}));
         EXPECT_NE(r.statut, 502) << r.corps;
       }},
      {"403 jeton refusé à la synchronisation",
       [](FauxNuage& nuage, const ZarnCompte& z, std::int64_t) {
         nuage.injecter(
             {.methode = "GET", .chemin = "/synchro/paquets", .statut = 403, .corps = R"({"erreur":"jeton refusé"})"});
         EXPECT_EQ(z.synchroniser()["erreur"], "session_expiree");
       }},
  };
  for (const auto& c : cas) {
    FauxNuage nuage;
    ZarnCompte z(nuage);
    z.connecter(nuage);
    const auto manga = z.creer_manga("Kaze");
    // The service has this device's work: a position and a mark wait for it.
    ASSERT_EQ(z.synchroniser()["erreur"], nullptr) << c.nom;
    c.faire(nuage, z, manga);
    const auto s = z.json_de("GET", "/api/compte");
    EXPECT_EQ(s["connecte"], false) << c.nom;
    EXPECT_EQ(s["erreur"], "session_expiree") << c.nom;
    EXPECT_EQ(s["agent_en_ligne"], false) << c.nom;
    // The pair is gone: nothing more goes to the service with it.
    const auto avant = nuage.nombre_requetes();
    EXPECT_EQ(z.synchroniser()["erreur"], "pas_connecte") << c.nom;
    EXPECT_EQ(nuage.nombre_requetes(), avant) << c.nom;
    // The service left as an author's sign-out leaves it: the journal waits for it no more.
    SQLite::Database base((z.donnees / "zarn.sqlite").string(), SQLite::OPEN_READONLY);
    EXPECT_EQ(base.execAndGet("SELECT count(*) FROM synchro_etat WHERE cle LIKE '%:nuage'").getInt64(), 0) << c.nom;
  }
}

// The health probe while the account's status waits on a vault that takes its time (a locked
// keyring asking the author): the probe reads what the process holds and answers at once.
TEST(CompteBoutEnBout, SondePendantUnCoffreQuiFaitAttendre) {
  FauxNuage nuage;
  RepertoireTemporaire donnees;
  // Declared before the program, so that a test stopped early ends the program, and the requests
  // with it, before it waits for them.
  std::future<ReponseTest> compte, sonde;
  std::optional<Processus> processus;
  const auto adresse = lancer_zarn(
      processus, donnees.chemin(),
      {{"ZARN_NUAGE_ADRESSE", nuage.adresse()}, {"ZARN_COMPTE_BOUCLE_S", "3600,3600"}, {"ZARN_COFFRE_RETENU", "cle"}},
      binaire_zarn().parent_path() / "zarn_essai_coffre");
  compte = std::async(std::launch::async, [&] { return envoyer_zarn(adresse, "GET", "/api/compte"); });
  ASSERT_TRUE(processus->attendre_ligne("coffre retenu : cle"));
  sonde = std::async(std::launch::async, [&] { return envoyer_zarn(adresse, "GET", "/api/sante"); });
  // The vault waits until the test lets it go: the bound only fails a probe that never answers.
  const bool repondu = sonde.wait_for(Processus::GARDE) == std::future_status::ready;
  const bool compte_fini = compte.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  processus->signaler(SIGUSR1);
  ASSERT_TRUE(repondu) << "la sonde attend le coffre";
  EXPECT_FALSE(compte_fini);
  const auto r = sonde.get();
  EXPECT_EQ(r.statut, 200);
  EXPECT_EQ(r.corps, R"({"agent_disponible":false,"dictee_disponible":false,"fournisseur_refuse":null,"ok":true})");
  const auto s = json::lire(compte.get().corps).value();
  EXPECT_EQ(s["connecte"], false);
  EXPECT_EQ(s["cle_presente"], false);
  processus->signaler(SIGTERM);
  EXPECT_EQ(processus->attendre_fin(), 0);
  EXPECT_EQ(processus->sortie().find(FAUTE_FIL_RESEAU), std::string::npos);
}

TEST(CompteBoutEnBout, FermetureHorsLigneDansLeDelai) {
  FauxNuage nuage;
  ZarnCompte z(nuage);
  z.connecter(nuage);
  z.json_de("POST", "/api/compte/synchroniser");
  z.creer_manga("Kaze");
  // The service takes the last run's fetch and never answers it.
  nuage.retenir();
  const auto avant = nuage.nombre_requetes();
  z.processus->signaler(SIGTERM);
  ASSERT_TRUE(nuage.attendre_requetes(avant + 1));
  // A bound only so that a program that never ends fails the test: the log says what ended the
  // fetch, the shutdown's deadline rather than its own time-out.
  const auto fin = z.processus->attendre_fin(std::chrono::minutes(2));
  ASSERT_TRUE(fin) << "zarn attend encore le service";
  EXPECT_EQ(*fin, 0);
  const auto arret = z.processus->attendre_ligne("réception arrêtée");
  ASSERT_TRUE(arret);
  EXPECT_NE(arret->find("appel abandonné"), std::string::npos) << *arret;
  nuage.relacher();
  z.processus.reset();
}

// A world picture of 38 MiB (the route takes up to 40) goes from one device to the other, and
// the devices go on syncing after it.
TEST(CompteBoutEnBout, GrandeImageDuMonde) {
  FauxNuage nuage;
  ZarnCompte a(nuage), b(nuage);
  a.connecter(nuage);
  const auto manga = a.creer_manga("Kaze");
  std::string image = entete_png(4000, 3000);
  image.resize(std::size_t{38} << 20, '\x7f');
  const auto envoi = a.envoyer_octets(
      "/api/mangas/" + std::to_string(manga) + "/univers/images?largeur=4000&hauteur=3000&nom=Continent", image);
  ASSERT_EQ(envoi.statut, 200) << envoi.corps.substr(0, 300);
  EXPECT_EQ(a.synchroniser()["erreur"], nullptr);

  b.rejoindre(nuage, a);
  EXPECT_EQ(b.synchroniser()["erreur"], nullptr);
  const std::string chemin = "/api/mangas/" + std::to_string(b.premier_manga()) + "/univers";
  const auto images = b.json_de("GET", chemin)["images"];
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0]["nom"], "Continent");
  const auto recue = b.envoyer("GET", chemin + "/images/" + std::to_string(images[0]["id"].get<std::int64_t>()));
  EXPECT_EQ(recue.statut, 200);
  EXPECT_TRUE(recue.corps == image) << recue.corps.size();

  // Neither device is stopped by it.
  b.creer_manga("Uta");
  EXPECT_EQ(b.synchroniser()["erreur"], nullptr);
  EXPECT_EQ(a.synchroniser()["erreur"], nullptr);
  auto titres = a.titres();
  std::sort(titres.begin(), titres.end());
  EXPECT_EQ(titres, (std::vector<std::string>{"Kaze", "Uta"}));
}

// A change stamped with the largest clock, or within the day's window with the largest counter,
// sealed under the account's key by a third device: both devices go on exchanging renames in both
// directions.
TEST(CompteBoutEnBout, HorlogeMaximaleNeFigeRien) {
  FauxNuage nuage;
  ZarnCompte a(nuage), b(nuage);
  a.connecter(nuage);
  a.creer_manga("Kaze");
  ASSERT_EQ(a.synchroniser()["erreur"], nullptr);
  b.rejoindre(nuage, a);
  ASSERT_EQ(b.synchroniser()["erreur"], nullptr);

  // The project's uuid, read from A's packet.
  const auto phrase = json::lire(a.envoyer("GET", "/api/compte/cle").corps).value()["phrase"].get<std::string>();
  const auto cle = synchro::lire_phrase_secours(phrase);
  ASSERT_TRUE(cle);
  std::string uuid;
  for (const auto& p : nuage.paquets()) {
    const auto clair = synchro::ouvrir_paquet(cle->donnees, *lire_base64_standard(p.donnees), p.appareil);
    ASSERT_TRUE(clair);
    const Json changements = json::lire(*clair).value();
    for (const auto& ch : changements)
      if (ch["table"] == "manga") uuid = ch["uuid"];
  }
  ASSERT_FALSE(uuid.empty());
  const std::string pirate = "cccccccccccccccc";
  // Over the sheet as this device reads it now, as the project screen saves it.
  const auto renommer = [](const ZarnCompte& z, const std::string& titre) {
    const std::string profil = "/api/mangas/" + std::to_string(z.premier_manga()) + "/profil";
    z.json_de("POST", profil, json::ecrire(Json{{"titre", titre}, {"version", z.json_de("GET", profil)["version"]}}));
  };
  // The largest clock of all, and one within the day's window whose counter is at its largest.
  const auto dans_23_h = std::chrono::duration_cast<std::chrono::milliseconds>(
                             (std::chrono::system_clock::now() + std::chrono::hours(23)).time_since_epoch())
                             .count();
  for (const std::string& hlc :
       {std::string("18446744073709551615-4294967295-"), std::to_string(dans_23_h) + "-4294967295-"}) {
    const std::string changement = json::ecrire(Json::array({Json{{"table", "manga"},
                                                                  {"uuid", uuid},
                                                                  {"hlc", hlc + pirate},
                                                                  {"efface", false},
                                                                  {"colonnes", Json{{"titre", "Figé"}}}}}));
    nuage.deposer(pirate, base64_standard(*synchro::sceller_paquet(cle->donnees, changement, pirate)));
    EXPECT_EQ(a.synchroniser()["erreur"], nullptr) << hlc;
    EXPECT_EQ(b.synchroniser()["erreur"], nullptr) << hlc;

    for (const auto& [de, vers, suffixe] :
         {std::tuple{&a, &b, " A"}, std::tuple{&b, &a, " B"}, std::tuple{&a, &b, " A2"}, std::tuple{&b, &a, " B2"},
          std::tuple{&a, &b, " A3"}}) {
      const std::string titre = "Kaze" + std::string(suffixe) + (hlc.starts_with("1844") ? "" : " bis");
      renommer(*de, titre);
      EXPECT_EQ(de->synchroniser()["erreur"], nullptr) << titre;
      EXPECT_EQ(vers->synchroniser()["erreur"], nullptr) << titre;
      EXPECT_EQ(vers->titres(), std::vector<std::string>{titre});
      EXPECT_EQ(de->titres(), std::vector<std::string>{titre});
    }
  }
}

// The peak resident memory of a process, in bytes.
std::size_t pic_memoire(pid_t pid) {
  return static_cast<std::size_t>(std::max(0L, bench::memoire_ko("VmHWM:", std::to_string(pid)))) * 1024;
}

// A service that keeps saying more follows, page after page of 24 MiB: the receive holds a
// bounded part of it at a time, whatever the number of pages.
TEST(CompteBoutEnBout, PagesSansFinMemoireBornee) {
  FauxNuage nuage;
  ZarnCompte a(nuage);
  a.connecter(nuage);
  a.creer_manga("Kaze");
  ASSERT_EQ(a.synchroniser()["erreur"], nullptr);
  ASSERT_FALSE(nuage.paquets().empty());
  // Packets said to be this device's own are passed over unopened: only their size counts.
  constexpr std::size_t PAGES = 40, OCTETS = std::size_t{24} << 20;
  nuage.pages_sans_fin(nuage.paquets().front().appareil, OCTETS, PAGES);
  const std::size_t avant = pic_memoire(a.processus->pid());
  EXPECT_EQ(a.synchroniser()["erreur"], nullptr);
  EXPECT_EQ(nuage.pages_hostiles_servies(), PAGES);
  const std::size_t pic = pic_memoire(a.processus->pid());
  // Over 1.2 GiB in base64 went through; what stays at once is a few pages.
  EXPECT_LT(pic, avant + (std::size_t{400} << 20)) << "pic " << (pic >> 20) << " Mio, avant " << (avant >> 20);
}

}  // namespace
