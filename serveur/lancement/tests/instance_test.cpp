#include "serveur/lancement/instance.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "kit_test/faux_serveur.hpp"
#include "kit_test/processus.hpp"
#include "kit_test/repertoire.hpp"
#include "kit_test/sqlite_externe.hpp"
#include "noyau/base/base.hpp"

using namespace zarn::lancement;

TEST(Instance, UnSeulVerrouParDossierEtLePortNote) {
  zarn::test::RepertoireTemporaire d;
  auto premier = prendre_verrou(d.chemin());
  ASSERT_TRUE(std::holds_alternative<VerrouInstance>(premier));
  auto avant_port = prendre_verrou(d.chemin());
  ASSERT_TRUE(std::holds_alternative<InstanceEnCours>(avant_port));
  EXPECT_FALSE(std::get<InstanceEnCours>(avant_port).port);
  std::get<VerrouInstance>(premier).noter_port(43210);
  auto second = prendre_verrou(d.chemin());
  ASSERT_TRUE(std::holds_alternative<InstanceEnCours>(second));
  EXPECT_EQ(std::get<InstanceEnCours>(second).port, 43210);
  // The file removed under the holder: the folder stays locked, and nothing is created in it.
  std::filesystem::remove(d.chemin() / FICHIER_VERROU);
  auto sans_fichier = prendre_verrou(d.chemin());
  ASSERT_TRUE(std::holds_alternative<InstanceEnCours>(sans_fichier));
  EXPECT_TRUE(std::get<InstanceEnCours>(sans_fichier).fichier_retire);
  EXPECT_FALSE(std::get<InstanceEnCours>(sans_fichier).port);
  EXPECT_FALSE(std::filesystem::exists(d.chemin() / FICHIER_VERROU));
  premier = InstanceEnCours{};  // releases the lock
  EXPECT_TRUE(std::holds_alternative<VerrouInstance>(prendre_verrou(d.chemin())));
}

// What an earlier run left in the file is never read as the running instance's port: neither
// while a start holds the folder but has not emptied the file yet, nor from a Zarn that locks
// only the file (an earlier version, which empties nothing); once the holder has emptied it, the
// file is read, and says when the holder is stopping.
TEST(Instance, LePortDUnLancementPrecedentNEstJamaisLu) {
  zarn::test::RepertoireTemporaire d;
  const auto fichier = d.chemin() / FICHIER_VERROU;
  const auto laisser = [&] { std::ofstream(fichier, std::ios::trunc) << "4711"; };
  const auto port_lu = [&] {
    auto v = prendre_verrou(d.chemin());
    EXPECT_TRUE(std::holds_alternative<InstanceEnCours>(v));
    return std::holds_alternative<InstanceEnCours>(v) ? std::get<InstanceEnCours>(v) : InstanceEnCours{};
  };
  struct Cas {
    std::string nom;
    bool dossier;  // the holder locks the folder (a start that has not emptied the file yet)
  };
  for (const auto& c :
       std::vector<Cas>{{"un démarrage qui tient le dossier", true}, {"un Zarn qui ne tient que le fichier", false}}) {
    SCOPED_TRACE(c.nom);
    laisser();
    const int fd = ::open((c.dossier ? d.chemin() : fichier).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    const auto lu = port_lu();
    EXPECT_FALSE(lu.port);
    EXPECT_FALSE(lu.arret);
    ::close(fd);
  }
  laisser();
  auto tenu = prendre_verrou(d.chemin());
  ASSERT_TRUE(std::holds_alternative<VerrouInstance>(tenu));
  EXPECT_EQ(std::filesystem::file_size(fichier), 0u);
  EXPECT_FALSE(port_lu().port);
  std::get<VerrouInstance>(tenu).noter_port(43210);
  EXPECT_EQ(port_lu().port, 43210);
  std::get<VerrouInstance>(tenu).noter_arret();
  const auto arret = port_lu();
  EXPECT_TRUE(arret.arret);
  EXPECT_FALSE(arret.port);
}

// The database file held for the process: a second hold is refused under its path or another
// one (the file moved), the refusal saying so; the refused start closes no descriptor of the file,
// so that the locks SQLite holds on it in this process stay (another program cannot read under
// an exclusive transaction).
TEST(Instance, LaBaseTenueNeSOuvrePasDeuxFoisEtGardeLesVerrousDeSQLite) {
  zarn::test::RepertoireTemporaire d, ailleurs;
  ASSERT_FALSE(tenir_base(d.chemin()));
  const auto base = d.chemin() / zarn::FICHIER_BASE;
  struct stat st {};
  ASSERT_EQ(::stat(base.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  zarn::test::AutreConnexion exclusive(base, "CREATE TABLE t (x); BEGIN EXCLUSIVE; INSERT INTO t VALUES (1);");
  const std::string refus = "un autre Zarn se sert déjà de la base de données ";
  auto second = tenir_base(d.chemin());
  ASSERT_TRUE(second);
  EXPECT_NE(second->find(refus + base.string()), std::string::npos) << *second;
  std::filesystem::rename(base, ailleurs.chemin() / zarn::FICHIER_BASE);
  auto deplacee = tenir_base(ailleurs.chemin());
  ASSERT_TRUE(deplacee);
  EXPECT_NE(deplacee->find(refus + (ailleurs.chemin() / zarn::FICHIER_BASE).string()), std::string::npos) << *deplacee;
  zarn::test::Processus lecteur(
      "/usr/bin/sqlite3", {"-batch", (ailleurs.chemin() / zarn::FICHIER_BASE).string(), "SELECT count(*) FROM t;"}, {});
  EXPECT_NE(lecteur.attendre_fin().value_or(0), 0) << lecteur.sortie();
  EXPECT_NE(lecteur.erreurs().find("database is locked"), std::string::npos) << lecteur.erreurs();
}

TEST(Instance, JetonRange) {
  zarn::test::RepertoireTemporaire d;
  EXPECT_FALSE(lire_jeton_range(d.chemin()));
  std::string jeton(43, 'a');
  ASSERT_FALSE(ranger_jeton(d.chemin(), jeton));
  struct stat st {};
  ASSERT_EQ(stat((d.chemin() / FICHIER_JETON).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 43);
  EXPECT_EQ(lire_jeton_range(d.chemin()), jeton);

  struct Cas {
    std::string contenu;
    std::optional<std::string> lu;
  };
  for (const auto& c : std::vector<Cas>{{"abc-_XYZ09\n", "abc-_XYZ09"},
                                        {"court", "court"},
                                        {"a=b", std::nullopt},
                                        {"a+b", std::nullopt},
                                        {"a/b", std::nullopt},
                                        {"  \n", std::nullopt}}) {
    std::ofstream(d.chemin() / FICHIER_JETON, std::ios::trunc) << c.contenu;
    EXPECT_EQ(lire_jeton_range(d.chemin()), c.lu) << c.contenu;
  }
}

TEST(Instance, AdresseDeDepart) {
  EXPECT_EQ(adresse_depart(4710, std::string("tok")), "http://127.0.0.1:4710/?k=tok");
  EXPECT_EQ(adresse_depart(4710, std::nullopt), "http://127.0.0.1:4710/");
}

TEST(Instance, ReconnaitZarnAuJetonAccepte) {
  zarn::test::FauxServeur faux;
  faux.repondre_avec("GET", "/api/sante", [](const zarn::test::RequeteRecue& r) {
    auto* jeton = r.entete("x-zarn-jeton");
    bool bon = jeton && *jeton == "bon" && !r.entete("cookie");
    return zarn::test::ReponseScriptee::json("{}", bon ? 200 : 401);
  });
  EXPECT_TRUE(repond_comme_zarn(faux.port(), "bon"));
  EXPECT_FALSE(repond_comme_zarn(faux.port(), "mauvais"));
  EXPECT_FALSE(repond_comme_zarn(1, "bon"));
}
