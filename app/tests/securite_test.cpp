// The real program against what a hostile neighbour or an unlucky name can do: folders of the
// temporary folder that Zarn did not make, and a crafted project file that takes long to refuse.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iostream>
#include <thread>

#include "kit_test/client_http.hpp"
#include "kit_test/repertoire.hpp"
#include "kit_test/zarn_lance.hpp"
#include "noyau/fichier_zarn/copie.hpp"
#include "noyau/tests/fichier_zarn_outils.hpp"
#include "types/json.hpp"

using namespace zarn::test;
namespace fs = std::filesystem;

namespace {

// A headless zarn on a free port, its temporary folder `tmp`.
std::map<std::string, std::string> environnement(const fs::path& donnees, const fs::path& tmp) {
  return environnement_zarn(donnees, {{"TMPDIR", tmp.string()}});
}

AdresseDepart servie(Processus& p) {
  auto adresse = attendre_banniere(p);
  if (!adresse) throw std::runtime_error("pas de bannière : " + p.sortie() + p.erreurs());
  return *adresse;
}

ReponseTest api(const AdresseDepart& a, std::string methode, std::string cible, std::string corps = {}) {
  RequeteTest r;
  r.methode = std::move(methode);
  r.cible = std::move(cible);
  r.corps = std::move(corps);
  r.entetes = {{"x-zarn-jeton", a.jeton}, {"Content-Type", "application/json"}};
  return envoyer_http(a.port, r);
}

const std::string NOUVEAU =
    R"({"titre":"Kiri","profil":{"genre":null,"tons":[],"monde":null,"theme":null,"heros":null}})";

fs::path dossier_temporaire(const fs::path& dans, const std::string& modele) {
  std::string m = (dans / modele).string();
  if (!::mkdtemp(m.data())) throw std::runtime_error("mkdtemp");
  return m;
}

void ecrire(const fs::path& p, std::string_view texte) { std::ofstream(p, std::ios::binary) << texte; }

}  // namespace

// A start removes what a killed Zarn left among its own copies, and nothing else of the
// temporary folder: not a user's folder, not a running instance's data directory made there.
TEST(Securite, DemarrageNeTouchePasAuxDossiersDesAutres) {
  RepertoireTemporaire tmp;
  ecrire(tmp.chemin() / "zarn-notes", "");
  fs::create_directory(tmp.chemin() / "zarn-backup");
  ecrire(tmp.chemin() / "zarn-backup" / "roman.txt", "trois ans de travail");

  // A running instance whose data directory was made as `mktemp -d -t zarn-XXXXXX` makes.
  const auto donnees_a = dossier_temporaire(tmp.chemin(), "zarn-XXXXXX");
  Processus a(binaire_zarn(), {}, environnement(donnees_a, tmp.chemin()));
  const auto adresse_a = servie(a);
  ASSERT_EQ(api(adresse_a, "POST", "/api/mangas/nouveau", NOUVEAU).statut, 200);
  ASSERT_EQ(api(adresse_a, "POST", "/api/sauvegardes").statut, 200);

  // What a Zarn killed during an export left, and a copy another Zarn is making right now.
  const auto copies = tmp.chemin() / ("zarn-copies-" + std::to_string(::geteuid()));
  fs::create_directory(copies);
  fs::permissions(copies, fs::perms::owner_all);
  const auto laissee = dossier_temporaire(copies, "copie-XXXXXX");
  ecrire(laissee / zarn::FICHIER_MARQUE_COPIE, zarn::MARQUE_COPIE);
  ecrire(laissee / "zarn-0123456789abcdef01234567.sqlite", "copie coupée");
  const auto en_cours = dossier_temporaire(copies, "copie-XXXXXX");
  ecrire(en_cours / zarn::FICHIER_MARQUE_COPIE, zarn::MARQUE_COPIE);
  const int verrou = ::open((en_cours / zarn::FICHIER_MARQUE_COPIE).c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(verrou, 0);
  ASSERT_EQ(::flock(verrou, LOCK_EX | LOCK_NB), 0);

  RepertoireTemporaire donnees_b;
  Processus b(binaire_zarn(), {}, environnement(donnees_b.chemin(), tmp.chemin()));
  const auto adresse_b = servie(b);

  EXPECT_FALSE(fs::exists(laissee));
  EXPECT_TRUE(fs::exists(en_cours / zarn::FICHIER_MARQUE_COPIE));
  EXPECT_TRUE(fs::exists(tmp.chemin() / "zarn-notes"));
  EXPECT_TRUE(fs::exists(tmp.chemin() / "zarn-backup" / "roman.txt"));
  EXPECT_TRUE(fs::exists(donnees_a / "zarn.sqlite"));
  std::size_t copies_a = 0;
  for (const auto& e : fs::directory_iterator(donnees_a / "sauvegardes")) copies_a += e.path().extension() == ".sqlite";
  EXPECT_GE(copies_a, 1u);
  // The first instance still holds its project.
  auto liste = api(adresse_a, "GET", "/api/mangas");
  EXPECT_EQ(liste.statut, 200);
  EXPECT_NE(liste.corps.find("Kiri"), std::string::npos) << liste.corps;
  EXPECT_EQ(api(adresse_b, "GET", "/api/mangas").statut, 200);

  ::close(verrou);
  fs::remove_all(en_cours);
  for (auto* p : {&a, &b}) {
    p->signaler(SIGINT);
    EXPECT_EQ(p->attendre_fin(), 0);
  }
}

// A crafted file that takes long to check and is refused: the database stays free meanwhile.
// While its private copy exists (the file being checked), a request that needs the database
// answers; the copy is still there when that answer arrives.
TEST(Securite, FichierPiegeRefuseSansBloquerLesAutres) {
  RepertoireTemporaire tmp, donnees;
  Processus zarn(binaire_zarn(), {}, environnement(donnees.chemin(), tmp.chemin()));
  const auto adresse = servie(zarn);
  ASSERT_EQ(api(adresse, "POST", "/api/mangas/nouveau", NOUVEAU).statut, 200);
  auto exporte = api(adresse, "GET", "/api/mangas/1/fichier-zarn");
  ASSERT_EQ(exporte.statut, 200);
  // A table of its own (refused once the schema is compared) behind a long integrity check.
  const std::string piege =
      avec_base_modifiee(exporte.corps,
                         "CREATE TABLE bourrage (id INTEGER PRIMARY KEY, x BLOB);"
                         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
                         "INSERT INTO bourrage SELECT i, zeroblob(200) FROM n");

  const auto copies = tmp.chemin() / ("zarn-copies-" + std::to_string(::geteuid()));
  ReponseTest refus;
  std::chrono::steady_clock::duration duree_refus{};
  std::thread envoi([&] {
    RequeteTest r;
    r.methode = "POST";
    r.cible = "/api/fichier-zarn";
    r.corps = piege;
    r.entetes = {{"x-zarn-jeton", adresse.jeton}, {"Content-Type", "application/octet-stream"}};
    ClientHttp client(adresse.port, std::chrono::seconds(120));
    const auto depart = std::chrono::steady_clock::now();
    refus = client.envoyer(r);
    duree_refus = std::chrono::steady_clock::now() - depart;
  });
  // The copy's folder shows once the file is being checked.
  auto en_verification = [&] {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(copies, ec))
      if (e.path().filename().string().starts_with("copie-")) return true;
    return false;
  };
  const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!en_verification() && std::chrono::steady_clock::now() < limite) std::this_thread::yield();
  ASSERT_TRUE(en_verification()) << "aucune copie en vérification";
  const auto debut = std::chrono::steady_clock::now();
  auto liste = api(adresse, "GET", "/api/mangas");
  const auto duree = std::chrono::steady_clock::now() - debut;
  const bool encore_en_verification = en_verification();
  envoi.join();

  EXPECT_EQ(liste.statut, 200);
  EXPECT_TRUE(encore_en_verification) << "la liste n'a répondu qu'après la vérification du fichier";
  const auto ms = [](auto d) { return std::chrono::duration_cast<std::chrono::microseconds>(d).count() / 1000.0; };
  std::cout << "fichier piégé de " << piege.size() / 1024 << " Kio refusé en " << ms(duree_refus)
            << " ms ; liste des projets pendant sa vérification : " << ms(duree) << " ms\n";
  EXPECT_EQ(refus.statut, 422) << refus.erreur << refus.corps;
  EXPECT_NE(refus.corps.find("zarn_abime"), std::string::npos) << refus.corps;
  EXPECT_EQ(api(adresse, "GET", "/api/mangas").corps.find("(copie)"), std::string::npos);
  EXPECT_FALSE(fs::exists(copies)) << "copie laissée après le refus";
  zarn.signaler(SIGINT);
  EXPECT_EQ(zarn.attendre_fin(), 0);
}

// A project file whose row is larger than any the studio writes (a scene's text made longer by
// hand than any request carries), or whose rows, each within that bound, are together larger than
// a project the studio is built for (ideas of 15 MiB, past 256 MiB in all): it weighs little,
// deflate packs it, and it is refused as a damaged file; nothing changes and no copy is left. The
// same project at the studio's own sizes opens.
TEST(Securite, DesLignesPlusGrandesQueCeQueLeStudioEcritSontRefusees) {
  RepertoireTemporaire tmp, donnees;
  Processus zarn(binaire_zarn(), {}, environnement(donnees.chemin(), tmp.chemin()));
  const auto adresse = servie(zarn);
  ASSERT_EQ(api(adresse, "POST", "/api/mangas/nouveau", NOUVEAU).statut, 200);
  const auto scene = api(adresse, "POST", "/api/mangas/1/scenes", R"({"chapitre_id":null,"titre":"Quai"})");
  ASSERT_EQ(scene.statut, 200) << scene.corps;
  const auto id = zarn::json::lire(scene.corps).value()["id"].get<std::int64_t>();
  // The longest text a scene keeps, in two-byte characters.
  std::string texte;
  for (int i = 0; i < 200000; ++i) texte += "é";
  const auto ecrit = api(adresse, "POST", "/api/mangas/1/scenes/" + std::to_string(id) + "/texte",
                         R"({"texte":")" + texte + R"(","jour":"2024-05-01"})");
  ASSERT_EQ(ecrit.statut, 200) << ecrit.corps.substr(0, 300);
  const auto exporte = api(adresse, "GET", "/api/mangas/1/fichier-zarn");
  ASSERT_EQ(exporte.statut, 200);

  const auto envoyer = [&](const std::string& octets) {
    RequeteTest r;
    r.methode = "POST";
    r.cible = "/api/fichier-zarn";
    r.corps = octets;
    r.entetes = {{"x-zarn-jeton", adresse.jeton}, {"Content-Type", "application/octet-stream"}};
    return ClientHttp(adresse.port, std::chrono::seconds(120)).envoyer(r);
  };
  struct Cas {
    std::string nom, sql;
  };
  const std::vector<Cas> cas{
      {"une scène plus longue que tout",
       "UPDATE scene SET texte = printf('%.*c', " + std::to_string(zarn::LIGNE_MAX_PROJET + 1) + ", 'x')"},
      {"des idées longues, plus qu'un projet n'en tient", zarn::test::idees_longues_au_dela_du_projet()}};
  const auto copies = tmp.chemin() / ("zarn-copies-" + std::to_string(::geteuid()));
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    const auto geante = avec_base_modifiee(exporte.corps, c.sql);
    EXPECT_LT(geante.size(), std::size_t{2} << 20);
    const auto avant = api(adresse, "GET", "/api/mangas").corps;
    const auto refus = envoyer(geante);
    EXPECT_EQ(refus.statut, 422) << refus.erreur << refus.corps;
    EXPECT_NE(refus.corps.find(R"("code":"zarn_abime")"), std::string::npos) << refus.corps;
    EXPECT_EQ(api(adresse, "GET", "/api/mangas").corps, avant);
    EXPECT_TRUE(!fs::exists(copies) || fs::is_empty(copies)) << "copie laissée après le refus";
  }

  const auto ouvert = envoyer(exporte.corps);
  EXPECT_EQ(ouvert.statut, 200) << ouvert.corps;
  EXPECT_NE(api(adresse, "GET", "/api/mangas").corps.find("Kiri (copie)"), std::string::npos);
  const auto copie = api(adresse, "GET", "/api/mangas/2/scenes/" + std::to_string(2 * id));
  ASSERT_EQ(copie.statut, 200);
  EXPECT_NE(copie.corps.find(texte), std::string::npos);
  zarn.signaler(SIGINT);
  EXPECT_EQ(zarn.attendre_fin(), 0);
}
