// The real program, started as a process: banner, session token, second instance, shutdown
// copy on SIGINT, refused start.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <fstream>
#include <optional>

#include "kit_test/client_http.hpp"
#include "kit_test/repertoire.hpp"
#include "kit_test/zarn_lance.hpp"

using namespace zarn::test;
namespace fs = std::filesystem;

namespace {

RequeteTest requete_get(std::string cible, EntetesTest entetes = {}) {
  RequeteTest r;
  r.cible = std::move(cible);
  r.entetes = std::move(entetes);
  return r;
}

std::size_t nombre_sauvegardes(const fs::path& donnees) {
  std::size_t n = 0;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(donnees / "sauvegardes", ec)) n += e.path().extension() == ".sqlite";
  return n;
}

}  // namespace

TEST(Processus, BanniereJetonSanteEtCopieALArret) {
  RepertoireTemporaire d;
  Processus zarn(binaire_zarn(), {}, environnement_zarn(d.chemin()));
  auto adresse = attendre_banniere(zarn);
  ASSERT_TRUE(adresse) << zarn.sortie() << zarn.erreurs();
  EXPECT_NE(adresse->port, 0);
  EXPECT_EQ(adresse->jeton.size(), 43u);

  // The start address opens the page, which keeps the token itself: no cookie, nothing cached.
  auto page = envoyer_http(adresse->port, requete_get("/?k=" + adresse->jeton));
  EXPECT_EQ(page.statut, 200);
  EXPECT_EQ(page.entete("set-cookie"), nullptr);
  ASSERT_NE(page.entete("cache-control"), nullptr);
  EXPECT_EQ(*page.entete("cache-control"), "no-store");
  auto sante = envoyer_http(adresse->port, requete_get("/api/sante", {{"x-zarn-jeton", adresse->jeton}}));
  EXPECT_EQ(sante.statut, 200);
  EXPECT_EQ(sante.corps, R"({"agent_disponible":false,"dictee_disponible":false,"fournisseur_refuse":null,"ok":true})");
  EXPECT_EQ(envoyer_http(adresse->port, requete_get("/api/sante")).statut, 401);

  struct stat st {};
  ASSERT_EQ(stat((d.chemin() / "jeton-session").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::ifstream f(d.chemin() / "jeton-session");
  std::string stocke((std::istreambuf_iterator<char>(f)), {});
  EXPECT_EQ(stocke, adresse->jeton);
  ASSERT_EQ(stat(d.chemin().c_str(), &st), 0);

  ASSERT_TRUE(zarn.attendre_ligne("zarn_serveur: Zarn est ouvert"));
  // Let the start copy land; a change since then makes the stop add one more.
  for (int i = 0; i < 500 && nombre_sauvegardes(d.chemin()) < 1; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  auto avant = nombre_sauvegardes(d.chemin());
  RequeteTest creation;
  creation.methode = "POST";
  creation.cible = "/api/mangas";
  creation.corps = R"("Changé avant l'arrêt")";
  creation.entetes = {{"x-zarn-jeton", adresse->jeton}, {"Content-Type", "application/json"}};
  EXPECT_EQ(envoyer_http(adresse->port, creation).statut, 200);
  zarn.signaler(SIGINT);
  EXPECT_EQ(zarn.attendre_fin(), 0) << zarn.sortie() << zarn.erreurs();
  EXPECT_NE(zarn.sortie().find("base copiée à l'arrêt"), std::string::npos) << zarn.sortie();
  EXPECT_EQ(nombre_sauvegardes(d.chemin()), avant + 1);
}

TEST(Processus, SecondDemarrageSOuvreSurLePremierSansToucherSaBase) {
  RepertoireTemporaire d;
  Processus premier(binaire_zarn(), {}, environnement_zarn(d.chemin()));
  auto adresse = attendre_banniere(premier);
  ASSERT_TRUE(adresse) << premier.erreurs();

  // The first instance keeps its open file; a second start that opened the path would now
  // fail on this garbage.
  fs::rename(d.chemin() / "zarn.sqlite", d.chemin() / "zarn-en-cours.sqlite");
  std::ofstream(d.chemin() / "zarn.sqlite") << "ceci n'est pas une base";

  Processus second(binaire_zarn(), {"/tmp/p.zarn"}, environnement_zarn(d.chemin()));
  auto ligne2 = second.attendre_ligne(BANNIERE_ZARN);
  ASSERT_TRUE(ligne2) << second.sortie() << second.erreurs();
  EXPECT_EQ(*ligne2, BANNIERE_ZARN + adresse->url + "#/ouvrir-zarn?f=%2Ftmp%2Fp.zarn");
  EXPECT_EQ(second.attendre_fin(), 0);
  EXPECT_NE(second.sortie().find("Zarn tourne déjà : la fenêtre s'ouvre dessus"), std::string::npos);
  EXPECT_EQ(second.sortie().find("base"), std::string::npos) << second.sortie();

  std::ifstream f(d.chemin() / "zarn.sqlite");
  std::string contenu((std::istreambuf_iterator<char>(f)), {});
  EXPECT_EQ(contenu, "ceci n'est pas une base");
  premier.signaler(SIGTERM);
  EXPECT_EQ(premier.attendre_fin(), 0);
}

TEST(Processus, DemarrageRateDitErrorEtSortAvecUn) {
  RepertoireTemporaire d;
  struct Cas {
    std::string nom;
    std::function<void(const fs::path&)> preparer;
    std::string attendu;  // in the error line
  };
  RepertoireTemporaire ailleurs;
  std::vector<Cas> cas{
      {"base illisible", [](const fs::path& p) { std::ofstream(p / "zarn.sqlite") << std::string(4096, 'x'); }, ""},
      {"dossier de données impossible", [](const fs::path& p) { std::ofstream(p / "fichier") << "x"; }, ""},
      {"dossier modifiable par le groupe",
       [](const fs::path& p) { fs::permissions(p, fs::perms::group_write, fs::perm_options::add); },
       "modifiable par le groupe ou les autres"},
      {"dossier modifiable par tous",
       [](const fs::path& p) { fs::permissions(p, fs::perms::all, fs::perm_options::replace); }, "droits 777"},
      {"jeton vers un lien symbolique",
       [&](const fs::path& p) { fs::create_symlink(ailleurs.chemin() / "jeton", p / "jeton-session"); },
       "jeton-session : lien symbolique refusé"},
      {"sauvegardes vers un lien symbolique",
       [&](const fs::path& p) { fs::create_directory_symlink(ailleurs.chemin(), p / "sauvegardes"); },
       "sauvegardes : lien symbolique refusé"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    RepertoireTemporaire dd;
    c.preparer(dd.chemin());
    auto donnees = c.nom == "dossier de données impossible" ? dd.chemin() / "fichier" / "sous" : dd.chemin();
    Processus zarn(binaire_zarn(), {}, environnement_zarn(donnees));
    EXPECT_EQ(zarn.attendre_fin(), 1);
    EXPECT_EQ(zarn.erreurs().rfind("Error: ", 0), 0u) << zarn.erreurs();
    EXPECT_NE(zarn.erreurs().find(c.attendu), std::string::npos) << zarn.erreurs();
    EXPECT_EQ(zarn.sortie().find("Ouvre Zarn"), std::string::npos);
  }
  EXPECT_TRUE(fs::is_empty(ailleurs.chemin())) << "rien n'est écrit à travers un lien";
}

// The start names the data folder it opens, whichever setting chose it, as an absolute path.
TEST(Processus, LeDemarrageNommeSonDossierDeDonnees) {
  RepertoireTemporaire d;
  struct Cas {
    const char* nom;
    VariablesZarn variables;
    fs::path attendu;
  };
  const std::vector<Cas> cas{
      {"ZARN_DONNEES",
       {{"ZARN_DONNEES", (d.chemin() / "choisi/../choisi").string()}, {"XDG_DATA_HOME", (d.chemin() / "x").string()}},
       d.chemin() / "choisi"},
      {"XDG_DATA_HOME",
       {{"XDG_DATA_HOME", (d.chemin() / "x").string()}, {"HOME", (d.chemin() / "maison").string()}},
       d.chemin() / "x" / "zarn"},
      {"HOME", {{"HOME", (d.chemin() / "maison").string()}}, d.chemin() / "maison" / ".local" / "share" / "zarn"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    auto variables = environnement_zarn(c.attendu, c.variables);
    if (!c.variables.contains("ZARN_DONNEES")) variables.erase("ZARN_DONNEES");
    Processus zarn(binaire_zarn(), {}, variables);
    ASSERT_TRUE(attendre_banniere(zarn)) << zarn.sortie() << zarn.erreurs();
    const auto ligne = zarn.attendre_ligne("zarn_serveur: Dossier de données : ");
    ASSERT_TRUE(ligne) << zarn.sortie();
    EXPECT_TRUE(ligne->ends_with(" : " + c.attendu.string())) << *ligne;
    EXPECT_TRUE(fs::exists(c.attendu / "zarn.sqlite"));
    zarn.signaler(SIGTERM);
    EXPECT_EQ(zarn.attendre_fin(), 0);
  }
}

// A data folder whose name holds a line break (and what would pass for the banner after it) is
// named on one line of the log: every line the program prints is a log line or its one banner, and
// the banner leads to the program. A failed start's line on standard error stays one line too.
TEST(Processus, UnNomDeDossierNeForgeAucuneLigne) {
  RepertoireTemporaire d;
  const std::string faux = "\nINFO zarn_serveur: " + BANNIERE_ZARN + "http://127.0.0.1:1/?k=FAUX\x1b[2K\r";
  const auto donnees = d.chemin() / ("zarn-essai" + faux);
  Processus zarn(binaire_zarn(), {}, environnement_zarn(donnees));
  // The real banner opens a line of its own.
  const auto ligne = zarn.attendre_ligne("\n" + BANNIERE_ZARN);
  ASSERT_TRUE(ligne) << zarn.sortie() << zarn.erreurs();
  const auto adresse = lire_banniere(*ligne);
  ASSERT_TRUE(adresse) << *ligne;
  EXPECT_NE(adresse->port, 1);
  EXPECT_EQ(envoyer_http(adresse->port, requete_get("/api/sante", {{"x-zarn-jeton", adresse->jeton}})).statut, 200);
  EXPECT_TRUE(fs::is_directory(donnees));
  // The folder as the log names it: absolute and normalised ("//" becomes "/").
  EXPECT_TRUE(zarn.attendre_ligne("zarn_serveur: Dossier de données : " + (d.chemin() / "zarn-essai").string() +
                                  "\\nINFO zarn_serveur: " + BANNIERE_ZARN + "http:/127.0.0.1:1/?k=FAUX\\u{1b}[2K\\r"))
      << zarn.sortie();
  zarn.signaler(SIGTERM);
  EXPECT_EQ(zarn.attendre_fin(), 0);
  std::size_t bannieres = 0;
  const std::string sortie = zarn.sortie();
  for (std::size_t debut = 0; debut < sortie.size();) {
    const auto fin = sortie.find('\n', debut);
    const auto l = sortie.substr(debut, fin - debut);
    if (l.starts_with(BANNIERE_ZARN)) {
      ++bannieres;
    } else {
      // "2024-05-01T10:00:00.000000Z": every other line is an event of the log.
      EXPECT_TRUE(l.size() > 27 && l[4] == '-' && l[10] == 'T' && l[26] == 'Z') << l;
    }
    EXPECT_EQ(l.find('\r'), std::string::npos) << l;
    EXPECT_EQ(l.find('\x1b'), std::string::npos) << l;
    if (fin == std::string::npos) break;
    debut = fin + 1;
  }
  EXPECT_EQ(bannieres, 1u) << sortie;

  // A folder that cannot be made, under a file: the failure line names it on one line.
  std::ofstream(d.chemin() / "fichier") << "x";
  Processus rate(binaire_zarn(), {}, environnement_zarn(d.chemin() / "fichier" / ("sous" + faux)));
  EXPECT_EQ(rate.attendre_fin(), 1);
  const std::string erreurs = rate.erreurs();
  EXPECT_EQ(erreurs.rfind("Error: ", 0), 0u) << erreurs;
  EXPECT_EQ(erreurs.find('\n'), erreurs.size() - 1) << erreurs;
  EXPECT_NE(erreurs.find("sous\\nINFO zarn_serveur: " + BANNIERE_ZARN), std::string::npos) << erreurs;
  EXPECT_EQ(rate.sortie().find("\n" + BANNIERE_ZARN), std::string::npos) << rate.sortie();
}

// A mistyped port is said and nothing starts: no data folder touched, no other port taken.
TEST(Processus, PortInvalideRefuse) {
  for (const std::string valeur : {"abc", "80800", "-1", " 4711", "4711 ", "+"}) {
    SCOPED_TRACE("«" + valeur + "»");
    RepertoireTemporaire d;
    const auto donnees = d.chemin() / "donnees";
    Processus zarn(binaire_zarn(), {}, environnement_zarn(donnees, {{"ZARN_PORT", valeur}}));
    EXPECT_EQ(zarn.attendre_fin(), 1);
    EXPECT_EQ(zarn.erreurs().rfind("Error: ZARN_PORT invalide : « " + valeur + " »", 0), 0u) << zarn.erreurs();
    EXPECT_NE(zarn.erreurs().find("de 0 à 65535"), std::string::npos) << zarn.erreurs();
    EXPECT_EQ(zarn.sortie().find("Ouvre Zarn"), std::string::npos) << zarn.sortie();
    EXPECT_FALSE(fs::exists(donnees));
  }
}

// What writes killed before their rename left in the data folder goes at the next start, by the
// writer's own mark in their names; the author's own files stay as they were, hidden copies that
// only look alike included. A settings file the size of a disk, sparse, is read as no file.
TEST(Processus, TemporairesDEcrituresInterrompuesRetiresAuDemarrage) {
  RepertoireTemporaire d;
  const std::vector<std::string> laisses{".compte.json.zarn-ecriture-x3Fq9Z", ".google.json.zarn-ecriture-AAAAAA",
                                         ".ia.json.zarn-ecriture-0a1B2c", ".jeton-session.zarn-ecriture-Qw7eR1"};
  const std::vector<std::string> gardes{"notes.txt",
                                        ".zarn.sqlite.backup",
                                        ".compte.json.x3Fq9Z",
                                        "compte.json.zarn-ecriture-x3Fq9Z",
                                        ".compte.json.zarn-ecriture-x3Fq",
                                        ".ia.json.zarn-ecriture-0a1B2c~"};
  fs::create_directories(d.chemin());
  for (const auto& n : laisses) std::ofstream(d.chemin() / n) << "{\"adresse\": \"https://a";
  for (const auto& n : gardes) std::ofstream(d.chemin() / n) << n;
  fs::create_directory(d.chemin() / ".dossier.zarn-ecriture-AB12CD");
  std::ofstream(d.chemin() / "ia.json") << R"({"modele":"a/b:free"})";
  fs::resize_file(d.chemin() / "ia.json", std::uintmax_t{1} << 40);
  for (const auto& e : fs::directory_iterator(d.chemin()))
    fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::replace);

  Processus zarn(binaire_zarn(), {}, environnement_zarn(d.chemin()));
  ASSERT_TRUE(attendre_banniere(zarn)) << zarn.erreurs();
  EXPECT_NE(zarn.sortie().find("4 fichier(s) temporaire(s) d'une écriture interrompue retiré(s)"), std::string::npos)
      << zarn.sortie();
  for (const auto& n : laisses) EXPECT_FALSE(fs::exists(d.chemin() / n)) << n;
  for (const auto& n : gardes) {
    std::ifstream f(d.chemin() / n);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(f)), {}), n);
  }
  EXPECT_TRUE(fs::is_directory(d.chemin() / ".dossier.zarn-ecriture-AB12CD"));
  EXPECT_EQ(fs::file_size(d.chemin() / "ia.json"), std::uintmax_t{1} << 40);
  zarn.signaler(SIGTERM);
  EXPECT_EQ(zarn.attendre_fin(), 0);
}

// Files planted readable by others (the database and its companions, the token) are made
// owner-only before anything is read or written.
TEST(Processus, FichiersPlantesRendusPrives) {
  RepertoireTemporaire d;
  {
    Processus zarn(binaire_zarn(), {}, environnement_zarn(d.chemin()));
    ASSERT_TRUE(attendre_banniere(zarn)) << zarn.erreurs();
    zarn.signaler(SIGINT);
    ASSERT_EQ(zarn.attendre_fin(), 0);
  }
  const std::vector<std::string> noms{"zarn.sqlite", "zarn.sqlite-wal", "zarn.sqlite-shm", "jeton-session"};
  for (const auto& n : noms) {
    std::ofstream(d.chemin() / n, std::ios::app);
    fs::permissions(d.chemin() / n, static_cast<fs::perms>(0666), fs::perm_options::replace);
  }
  Processus zarn(binaire_zarn(), {}, environnement_zarn(d.chemin()));
  ASSERT_TRUE(attendre_banniere(zarn)) << zarn.erreurs();
  for (const auto& n : noms) {
    std::error_code ec;
    auto droits = fs::status(d.chemin() / n, ec).permissions();
    if (ec) continue;  // the log files may be gone after a checkpoint
    EXPECT_EQ(droits & (fs::perms::group_all | fs::perms::others_all), fs::perms::none) << n;
  }
  zarn.signaler(SIGINT);
  EXPECT_EQ(zarn.attendre_fin(), 0);
}

// A second start whose token file is missing or holds no token opens the running instance at
// its bare address, and ends with status 0: the instance lock proves that Zarn holds the port.
TEST(Processus, SecondDemarrageSansJetonUtilisableOuvreLAdresseNue) {
  RepertoireTemporaire d;
  Processus premier(binaire_zarn(), {}, environnement_zarn(d.chemin()));
  auto adresse = attendre_banniere(premier);
  ASSERT_TRUE(adresse) << premier.erreurs();
  const std::string nue = BANNIERE_ZARN + "http://127.0.0.1:" + std::to_string(adresse->port) + "/";
  struct Cas {
    std::string nom;
    std::optional<std::string> contenu;  // nothing: no file
  };
  const std::vector<Cas> cas{{"fichier absent", std::nullopt},
                             {"caractère hors base64url", adresse->jeton.substr(0, 42) + "="},
                             {"vide", ""},
                             {"jeton périmé", std::string(43, 'A')}};
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    fs::remove(d.chemin() / "jeton-session");
    if (c.contenu) std::ofstream(d.chemin() / "jeton-session") << *c.contenu;
    Processus second(binaire_zarn(), {}, environnement_zarn(d.chemin()));
    auto ligne2 = second.attendre_ligne(BANNIERE_ZARN);
    ASSERT_TRUE(ligne2) << second.sortie() << second.erreurs() << " statut " << second.attendre_fin().value_or(-1);
    EXPECT_EQ(*ligne2, nue);
    EXPECT_EQ(second.attendre_fin(), 0) << second.erreurs();
  }
  premier.signaler(SIGTERM);
  EXPECT_EQ(premier.attendre_fin(), 0);
}

// A headless start maps none of the window's libraries, nor the PDF library (its module is for
// the PDF reader's child alone), nor those of sound capture and the recogniser (their module
// opens at the first capture or dictation).
TEST(Processus, SansFenetreAucuneBibliothequeDeLaFenetre) {
  RepertoireTemporaire d;
  Processus zarn(binaire_zarn(), {}, environnement_zarn(d.chemin()));
  ASSERT_TRUE(attendre_banniere(zarn)) << zarn.erreurs();
  std::ifstream f("/proc/" + std::to_string(zarn.pid()) + "/maps");
  std::string cartes((std::istreambuf_iterator<char>(f)), {});
  ASSERT_FALSE(cartes.empty());
  for (const char* nom :
       {"libgtk", "libwebkit", "libgdk", "zarn_fenetre.so", "libgstreamer", "libpoppler", "zarn_pdf.so", "libpulse",
        "libpocketsphinx", "libsphinxbase", "libblas", "liblapack", "libgfortran", "zarn_son.so"})
    EXPECT_EQ(cartes.find(nom), std::string::npos) << nom;
  zarn.signaler(SIGINT);
  EXPECT_EQ(zarn.attendre_fin(), 0);
}
