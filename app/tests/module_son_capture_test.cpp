// The sound module's capture against a private sound server. What it hands out is its own copy:
// the client library frees a server's shared memory under its loop's lock when the server goes,
// and waits there for every fragment still held, so a fragment of the stream kept by a reader that
// needs that lock to give it back stopped the capture for good.
#include <dlfcn.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pulse/def.h>

#include <algorithm>
#include <memory>

#include "kit_test/dans_le_temps.hpp"
#include "kit_test/processus.hpp"
#include "kit_test/repertoire.hpp"
#include "kit_test/son_prive.hpp"
#include "serveur/plateforme/appel_son.hpp"

using namespace zarn::test;
using namespace std::chrono_literals;
using Horloge = std::chrono::steady_clock;

namespace {

const ZarnModuleSon* module_son_construit() {
  void* module = ::dlopen((binaire_zarn().parent_path() / ZARN_NOM_MODULE_SON).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) return nullptr;
  const auto table = reinterpret_cast<ZarnTableSon>(::dlsym(module, ZARN_SYMBOLE_SON));
  return table ? table() : nullptr;
}

TEST(ModuleSon, FragmentGardeQuandLeServeurPartPuisErreur) {
  const ZarnModuleSon* son = module_son_construit();
  ASSERT_NE(son, nullptr) << ::dlerror();
  ASSERT_EQ(son->version, ZARN_SON_VERSION);
  auto demon = std::make_unique<SonPrive>();
  RepertoireTemporaire d;
  const auto wav = d.chemin() / "ton.wav";
  ecrire_wav(wav, ton(30.0));
  const std::string serveur = demon->serveur();
  const ZarnOptionsCapture o{.appareil = "@DEFAULT_SOURCE@",
                             .nom = "Essai",
                             .flottant = 0,
                             .taux = 16000,
                             .canaux = 1,
                             .octets_fragment = 1600,
                             .serveur = serveur.c_str()};
  ZarnEchecSon e{};
  ZarnCapture* capture = son->capture_ouvrir(&o, &e);
  ASSERT_NE(capture, nullptr) << e.texte;
  auto lecteur = demon->jouer(wav);

  // A fragment of the tone, kept.
  bool garde = false;
  for (const auto limite = Horloge::now() + 60s; !garde && Horloge::now() < limite;) {
    const void* donnees = nullptr;
    std::size_t octets = 0;
    ASSERT_EQ(son->capture_regarder(capture, &donnees, &octets, &e), 0) << e.texte;
    const auto* p = static_cast<const unsigned char*>(donnees);
    garde = p && std::any_of(p, p + octets, [](unsigned char c) { return c != 0; });
    if (octets == 0) son->capture_attendre(capture, 100);
  }
  ASSERT_TRUE(garde) << "aucun fragment du son joué";
  demon.reset();  // the server goes, the fragment kept

  const auto code = dans_le_temps(
      [son, capture] {
        ZarnEchecSon echec{};
        for (const auto limite = Horloge::now() + 60s; Horloge::now() < limite;) {
          const void* donnees = nullptr;
          std::size_t octets = 0;
          if (son->capture_regarder(capture, &donnees, &octets, &echec) != 0) return echec.code;
          if (octets == 0) son->capture_attendre(capture, 100);
        }
        return 0;
      },
      90s);
  ASSERT_TRUE(code) << "la capture reste bloquée";
  EXPECT_THAT(*code, testing::AnyOf(PA_ERR_CONNECTIONTERMINATED, PA_ERR_KILLED));
  son->capture_fermer(capture);
}

}  // namespace
