#include "serveur/lancement/instance.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "kit_test/faux_serveur.hpp"
#include "kit_test/repertoire.hpp"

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

// An earlier version locks only the file: it is found all the same, with the port it wrote.
TEST(Instance, UnZarnQuiNeTientQueLeFichierEstTrouve) {
  zarn::test::RepertoireTemporaire d;
  const int fd = ::open((d.chemin() / FICHIER_VERROU).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  ASSERT_EQ(::write(fd, "4711", 4), 4);
  auto trouve = prendre_verrou(d.chemin());
  ASSERT_TRUE(std::holds_alternative<InstanceEnCours>(trouve));
  EXPECT_EQ(std::get<InstanceEnCours>(trouve).port, 4711);
  ::close(fd);
  EXPECT_TRUE(std::holds_alternative<VerrouInstance>(prendre_verrou(d.chemin())));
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
