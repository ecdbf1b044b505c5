// The slow link: bytes go through both ways unchanged and counted (a test can wait on them);
// silenced, nothing reaches the service and nothing comes back; the program relays the same way.
#include "kit_test/relais_lent.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <future>

#include "kit_test/faux_serveur.hpp"
#include "kit_test/processus.hpp"
#include "noyau/http_client.hpp"

namespace zarn::test {
namespace {

// A body that changes on every byte, so that a chunk lost or repeated shows.
std::string corps_varie(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + i / 251) & 0xff);
  return s;
}

// The service answers every request with its body.
void renvoyer_corps(FauxServeur& s) {
  s.par_defaut([](const RequeteRecue& r) { return ReponseScriptee::texte(r.corps); });
}

TEST(RelaisLent, LesOctetsPassentIntactsDansLesDeuxSens) {
  FauxServeur service;
  renvoyer_corps(service);
  // Fast enough for a quick test, slow enough to be paced in many steps.
  RelaisLent relais(service.port(), 4'000'000);
  const std::string corps = corps_varie(600'000);
  // A test waits on the bytes going through: woken as they pass.
  auto attente =
      std::async(std::launch::async, [&] { return relais.attendre_octets(corps.size(), std::chrono::minutes(1)); });
  http_client::ClientHttp client;
  const auto r = client.envoyer({"POST", relais.adresse() + "/echo", {{"content-type", "text/plain"}}, corps});
  EXPECT_TRUE(attente.get());
  ASSERT_TRUE(r) << r.error().texte;
  EXPECT_EQ(r->statut, 200);
  EXPECT_TRUE(r->corps == corps) << r->corps.size();
  ASSERT_EQ(service.requetes().size(), 1u);
  EXPECT_TRUE(service.requetes()[0].corps == corps);
  EXPECT_GT(relais.octets_relayes(), 2 * corps.size());
  EXPECT_FALSE(relais.attendre_octets(relais.octets_relayes() + 1, std::chrono::milliseconds(0)));
}

// The pace is kept each way: a body sent and echoed takes at least the time its bytes need at that
// pace, twice over (the first step goes at once). A relay that ignored its pace would answer at
// once.
TEST(RelaisLent, LeDebitEstTenuDansChaqueSens) {
  FauxServeur service;
  renvoyer_corps(service);
  constexpr std::size_t DEBIT = 400'000;
  constexpr std::size_t PAS = 16 * 1024;  // what the relay lets through at once
  RelaisLent relais(service.port(), DEBIT);
  const std::string corps = corps_varie(200'000);
  const auto debut = std::chrono::steady_clock::now();
  const auto r = http_client::ClientHttp().envoyer({"POST", relais.adresse() + "/echo", {}, corps});
  const auto duree = std::chrono::steady_clock::now() - debut;
  ASSERT_TRUE(r) << r.error().texte;
  EXPECT_TRUE(r->corps == corps);
  const std::chrono::duration<double> au_moins(2.0 * static_cast<double>(corps.size() - PAS) / DEBIT);
  EXPECT_GE(duree, au_moins) << std::chrono::duration<double>(duree).count() << " s";
}

TEST(RelaisLent, UnRelaisMuetNeLaissePasserNiLaDemandeNiDeReponse) {
  FauxServeur service;
  renvoyer_corps(service);
  RelaisLent relais(service.port(), 0);
  relais.silence(true);
  http_client::OptionsClient o;
  o.delai_inactivite = std::chrono::seconds(1);
  const auto r = http_client::ClientHttp(o).envoyer({"POST", relais.adresse() + "/echo", {}, "bonjour"});
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().injoignable) << r.error().texte;
  EXPECT_EQ(service.nombre_requetes(), 0u);
  EXPECT_EQ(relais.octets_relayes(), 0u);
  // Speaking again, the link carries the next request.
  relais.silence(false);
  const auto encore = http_client::ClientHttp(o).envoyer({"POST", relais.adresse() + "/echo", {}, "bonjour"});
  ASSERT_TRUE(encore) << encore.error().texte;
  EXPECT_EQ(encore->corps, "bonjour");
}

TEST(RelaisLentProcessus, RelaieCommeLaClasse) {
  FauxServeur service;
  renvoyer_corps(service);
  const char* dir = std::getenv("ZARN_BINAIRE_DIR");
  Processus p(std::filesystem::path(dir ? dir : "build") / "kit_test" / "zarn_relais_lent",
              {std::to_string(service.port()), "4000000"}, {});
  const auto ligne = p.attendre_ligne("relais lent : ");
  ASSERT_TRUE(ligne) << p.erreurs();
  const std::string adresse = ligne->substr(ligne->find("http://"));
  const std::string corps = corps_varie(100'000);
  const auto r = http_client::ClientHttp().envoyer({"POST", adresse + "/echo", {}, corps});
  ASSERT_TRUE(r) << r.error().texte;
  EXPECT_TRUE(r->corps == corps);
  p.signaler(SIGTERM);
  EXPECT_EQ(p.attendre_fin(), 0);
}

}  // namespace
}  // namespace zarn::test
