// Requests that wait on a silent outside service (a cloud transcription, the model marketplace's
// catalogue, the update check), on the real program: each lends its seat in the request pool while
// it waits, so that however many hang, the studio goes on answering; and closing the program
// stops them at the shutdown's deadline.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <future>
#include <iostream>
#include <string>
#include <vector>

#include "kit_test/faux_serveur.hpp"
#include "kit_test/faux_transcription.hpp"
#include "kit_test/zarn_lance.hpp"
#include "serveur/compte/synchro.hpp"
#include "serveur/ia/etat_mon_ia.hpp"

using namespace zarn;
using namespace zarn::test;

namespace {

// The three services, each hanging until released.
struct ServicesSilencieux {
  FauxTranscription dictee;
  FauxServeur marche;
  FauxServeur hote_maj;
  ServicesSilencieux() {
    dictee.retenir();
    marche.retenir();
    hote_maj.retenir();
  }
  ~ServicesSilencieux() { liberer(); }
  void liberer() {
    dictee.liberer();
    marche.liberer();
    hote_maj.liberer();
  }
  VariablesZarn variables() const {
    return {{"MISTRAL_API_KEY", "cle-mistral-0123456789"},
            {"ZARN_DICTEE_ADRESSE", dictee.adresse()},
            {"ZARN_OPENROUTER_ADRESSE", marche.adresse()},
            {"ZARN_MAJ_ADRESSE", hote_maj.adresse() + "/version.json"}};
  }
};

// Lets the services answer when it goes, before the requests in flight are awaited.
struct Liberation {
  ServicesSilencieux& s;
  ~Liberation() { s.liberer(); }
};

// One request of each kind, sent `n` times; they are all at their services when it returns.
std::vector<std::future<ReponseTest>> suspendre(const ZarnLance& z, ServicesSilencieux& s, std::size_t n) {
  std::vector<std::future<ReponseTest>> en_vol;
  for (std::size_t i = 0; i < n; ++i) {
    for (const auto& [methode, cible, corps] :
         {std::tuple<std::string, std::string, std::string>{"POST", "/api/dictee?langue=fr", std::string(800, 'a')},
          {"GET", "/api/ia/modeles", ""},
          {"GET", "/api/mise-a-jour", ""}})
      en_vol.push_back(std::async(std::launch::async, [adresse = z.adresse, methode, cible, corps] {
        return envoyer_zarn(adresse, methode, cible, corps);
      }));
  }
  EXPECT_TRUE(s.dictee.attendre_requetes(n));
  EXPECT_TRUE(s.marche.attendre_requetes(n));
  EXPECT_TRUE(s.hote_maj.attendre_requetes(n));
  return en_vol;
}

}  // namespace

// As many hanging requests of each kind as the pool has seats: the probe and the projects' list
// still answer.
TEST(AttentesLongues, LesAppelsQuiPendentLaissentLeStudioRepondre) {
  ServicesSilencieux s;
  ZarnLance z(s.variables());
  auto en_vol = suspendre(z, s, 16);
  Liberation liberation{s};
  for (const char* cible : {"/api/sante", "/api/mangas"}) {
    auto r = std::async(std::launch::async, [&z, cible] { return z.envoyer("GET", cible); });
    // Bounded only so that a jammed pool cannot hang the test.
    ASSERT_EQ(r.wait_for(std::chrono::seconds(20)), std::future_status::ready) << cible << " sans réponse";
    EXPECT_EQ(r.get().statut, 200) << cible;
  }
  s.liberer();
  for (auto& r : en_vol) EXPECT_NE(r.get().statut, 0);
}

// One hanging request of each kind when the program is told to close: it exits at the shutdown's
// deadline, long before the transcription's and the catalogue's own time-outs (the update check's,
// 10 s in all, lies too close to the deadline to tell apart on a loaded machine: the time it took
// is measured).
TEST(AttentesLongues, LArretNAttendPasPlusQueSonEcheance) {
  ServicesSilencieux s;
  ZarnLance z(s.variables());
  auto en_vol = suspendre(z, s, 1);
  Liberation liberation{s};
  const auto debut = std::chrono::steady_clock::now();
  z.processus->signaler(SIGTERM);
  // Halfway between the deadline and the catalogue's own time-out (the shortest of the two), so
  // that a loaded machine has seconds for what follows the deadline.
  const auto fin = z.processus->attendre_fin((compte::DELAI_ARRET + DELAI_MON_IA) / 2);
  const auto duree = std::chrono::duration<double>(std::chrono::steady_clock::now() - debut).count();
  ASSERT_TRUE(fin) << "zarn attend encore les services";
  EXPECT_EQ(*fin, 0);
  std::cout << "[ mesure  ] arrêt avec trois appels retenus : " << duree << " s\n";
  RecordProperty("duree_arret_s", std::to_string(duree));
}
