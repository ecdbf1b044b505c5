// The sound module (capture and the offline recogniser) is found beside the program wherever the
// program sits, opens at the first dictation rather than at start, and a copy of the program
// without it says why the recogniser cannot load instead of failing.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <iterator>

#include "kit_test/client_http.hpp"
#include "kit_test/processus.hpp"
#include "kit_test/repertoire.hpp"
#include "kit_test/zarn_lance.hpp"

using namespace zarn::test;
namespace fs = std::filesystem;

namespace {

std::string cartes(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/maps");
  return std::string((std::istreambuf_iterator<char>(f)), {});
}

struct CasModuleSon {
  const char* nom;
  bool module_a_cote;
  const char* reponse;  // of the model's preparation
  const char* journal;  // what the log says of it
};

TEST(ModuleSon, ChargeALaPremiereDicteeOuDitSonAbsence) {
  const CasModuleSon cas[] = {
      {"module à côté", true, R"({"code":null,"pret":true})", "préparée en"},
      {"module absent", false, R"({"code":"echec","pret":false})", "module de son introuvable"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    RepertoireTemporaire d;
    // An installed copy: the program in a folder of its own, the module beside it or not.
    const fs::path dossier = d.chemin() / "programme";
    fs::create_directories(dossier);
    fs::copy_file(binaire_zarn(), dossier / "zarn");
    if (c.module_a_cote) fs::copy_file(binaire_zarn().parent_path() / "zarn_son.so", dossier / "zarn_son.so");

    std::optional<Processus> zarn;
    const AdresseDepart adresse = lancer_zarn(zarn, d.chemin() / "donnees", {}, dossier / "zarn");
    EXPECT_EQ(cartes(zarn->pid()).find("zarn_son.so"), std::string::npos);

    auto reponse = envoyer_zarn(adresse, "POST", "/api/dictee/natif/prechauffer", R"({"langue":"en"})");
    EXPECT_EQ(reponse.statut, 200);
    EXPECT_EQ(reponse.corps, c.reponse);
    EXPECT_EQ(cartes(zarn->pid()).find("libpocketsphinx") != std::string::npos, c.module_a_cote);
    EXPECT_TRUE(zarn->attendre_ligne(c.journal)) << zarn->sortie() << zarn->erreurs();

    // The program goes on serving either way.
    EXPECT_EQ(envoyer_zarn(adresse, "GET", "/api/sante").statut, 200);
    zarn->signaler(SIGINT);
    EXPECT_EQ(zarn->attendre_fin(), 0) << zarn->sortie() << zarn->erreurs();
  }
}

}  // namespace
