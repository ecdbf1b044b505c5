// The red-team cases against the real program, as one table: each attack from a local process
// without (or with) the session token, then the server still answers and its memory stayed
// bounded.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <fstream>
#include <functional>
#include <vector>

#include "kit_test/client_http.hpp"
#include "kit_test/connexion_brute.hpp"
#include "kit_test/repertoire.hpp"
#include "kit_test/zarn_lance.hpp"

using namespace zarn::test;

namespace {

// Resident memory of `pid` in kB, taken from the kernel's status text. The 6 characters of
// "VmRSS:" are cut off, then stol skips the blanks and stops at the unit. -1 means that the file
// could not be opened or has no such line, as once the process is gone.
long rss_ko(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/status");
  for (std::string l; std::getline(f, l);)
    if (l.starts_with("VmRSS:")) return std::stol(l.substr(6));
  return -1;
}

// Enough descriptors in this process for the connection flood.
void plus_de_descripteurs() {
  // Only the soft limit moves, up to 4096 or the hard limit if that is lower, and a higher one is
  // left alone. The largest case holds 1100 sockets at once, more than a soft limit of 1024
  // allows.
  rlimit r{};
  if (getrlimit(RLIMIT_NOFILE, &r) == 0 && r.rlim_cur < 4096) {
    r.rlim_cur = std::min<rlim_t>(r.rlim_max, 4096);
    setrlimit(RLIMIT_NOFILE, &r);
  }
}

}  // namespace

// One server takes all the cases in order, so whatever one leaves behind weighs on the next, and
// memory is compared once, after the last.
TEST(Attaques, ChaqueAttaqueLaisseLeServeurDebout) {
  plus_de_descripteurs();
  // Declared before the process so that it is destroyed after it: the data folder outlives the
  // program using it.
  RepertoireTemporaire d;
  Processus zarn(binaire_zarn(), {}, environnement_zarn(d.chemin()));
  const auto servie = attendre_banniere(zarn);
  ASSERT_TRUE(servie) << zarn.erreurs();
  const auto adresse = *servie;
  const std::uint16_t port = adresse.port;
  const std::string hote = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
  const std::string jeton = "x-zarn-jeton: " + adresse.jeton + "\r\n";
  auto sante = [&] {
    RequeteTest r;
    r.cible = "/api/sante";
    r.entetes.emplace_back("x-zarn-jeton", adresse.jeton);
    return envoyer_http(port, r);
  };
  // The interface's main module, the largest file a stranger can ask for without the token.
  const std::string page = envoyer_http(port, RequeteTest{}).corps;
  // If the page has no module tag, the inner find gives npos, the outer search from there gives
  // npos too, and the assertion below catches both.
  const auto debut_module = page.find("src=\"/", page.find("type=\"module\""));
  ASSERT_NE(debut_module, std::string::npos) << page;
  // Skips the 5 characters of src=" and keeps the slash: src="/a.js" gives /a.js, ready to be a
  // request target.
  const std::string module = page.substr(debut_module + 5, page.find('"', debut_module + 5) - debut_module - 5);
  const long rss_depart = rss_ko(zarn.pid());

  struct Cas {
    std::string nom;
    std::function<void()> attaquer;  // checks what the attacker sees
  };
  const std::vector<Cas> cas{
      {"extension de morceau de 64 Mio vers la page, sans jeton",
       [&] {
         // The chunk-size line, "1;" and then the extension, never gets its line end, so the body
         // never becomes valid. The page is expected all the same.
         std::string r = echanger_brut(
             port, "POST / HTTP/1.1\r\n" + hote + "Transfer-Encoding: chunked\r\n\r\n1;" + std::string(64 << 20, 'a'));
         EXPECT_TRUE(r.starts_with("HTTP/1.1 200")) << r.substr(0, 100);
       }},
      {"extension de morceau démesurée vers une route qui lit son corps",
       [&] {
         std::string r =
             echanger_brut(port, "POST /api/mangas HTTP/1.1\r\n" + hote + jeton +
                                     "Content-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n1;" +
                                     std::string(8 << 20, 'a'));
         EXPECT_TRUE(r.starts_with("HTTP/1.1 400")) << r.substr(0, 100);
       }},
      {"morcelage invalide",
       [&] {
         // "zz" is not a hexadecimal chunk size.
         std::string r =
             echanger_brut(port, "POST /api/mangas HTTP/1.1\r\n" + hote + jeton +
                                     "Content-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n");
         EXPECT_TRUE(r.starts_with("HTTP/1.1 400")) << r.substr(0, 100);
       }},
      {"en-tête de 1 Mio",
       [&] {
         std::string r =
             echanger_brut(port, "GET / HTTP/1.1\r\n" + hote + "X-Long: " + std::string(1 << 20, 'a') + "\r\n\r\n");
         EXPECT_TRUE(r.starts_with("HTTP/1.1 431")) << r.substr(0, 100);
       }},
      {"400 corps partiels de 2 Mio vers la page, sans jeton",
       [&] {
         std::vector<ConnexionBrute> connexions;
         // Each connection announces 2 MiB but sends 64 KiB, and all 400 are open before the first
         // answer is read.
         for (int i = 0; i < 400; ++i) {
           connexions.emplace_back(port);
           connexions.back().envoyer("POST / HTTP/1.1\r\n" + hote + "Content-Length: 2097152\r\n\r\n" +
                                     std::string(64 * 1024, 'b'));
         }
         // Some connections may be turned away, so one served page is enough.
         int pages = 0;
         for (auto& c : connexions) pages += c.lire_jusqua_fermeture().starts_with("HTTP/1.1 200");
         EXPECT_GT(pages, 0);
         EXPECT_EQ(sante().statut, 200);
       }},
      {"1100 connexions ouvertes et muettes",
       [&] {
         std::vector<ConnexionBrute> connexions;
         for (int i = 0; i < 1100; ++i) connexions.emplace_back(port);
         EXPECT_EQ(sante().statut, 200);
         // Asked while the 1100 sockets are still held: a backup has to create a file, which the
         // probe does not show.
         RequeteTest copie;
         copie.methode = "POST";
         copie.cible = "/api/sauvegardes";
         copie.entetes.emplace_back("x-zarn-jeton", adresse.jeton);
         auto r = envoyer_http(port, copie);
         EXPECT_EQ(r.statut, 200) << r.corps;
       }},
      {"600 connexions qui demandent le module de l'interface sans jamais lire",
       [&] {
         std::string requetes;
         // 40 requests sent back to back on each connection, so 600 connections ask for 24,000
         // answers that nobody reads.
         for (int i = 0; i < 40; ++i) requetes += "GET " + module + " HTTP/1.1\r\n" + hote + "\r\n";
         std::vector<ConnexionBrute> sourdes;
         int sondes = 0;
         for (int i = 0; i < 600; ++i) {
           sourdes.emplace_back(port);
           // Refused or closed at once is fine: the point is what the studio still answers.
           sourdes.back().envoyer(requetes);
           // True at i = 39, 79, up to 599, which makes the 15 probes counted at the end.
           if (i % 40 == 39) {
             EXPECT_EQ(sante().statut, 200) << "sonde après " << i + 1 << " connexions";
             ++sondes;
           }
         }
         for (int i = 0; i < 15; ++i) EXPECT_EQ(sante().statut, 200) << "sonde " << i + 1 << " sur 15";
         RequeteTest liste;
         liste.cible = "/api/mangas";
         liste.entetes.emplace_back("x-zarn-jeton", adresse.jeton);
         EXPECT_EQ(envoyer_http(port, liste).statut, 200);
         EXPECT_EQ(sondes, 15);
       }},
      {"cible en forme absolue",
       [&] {
         std::string r =
             echanger_brut(port, "GET http://127.0.0.1:" + std::to_string(port) + "/api/sante HTTP/1.1\r\n" + hote +
                                     jeton + "Connection: close\r\n\r\n");
         EXPECT_TRUE(r.starts_with("HTTP/1.1 200")) << r.substr(0, 100);
         // The status alone would not tell the probe's JSON from the interface's page, which also
         // answers 200.
         EXPECT_NE(r.find("application/json"), std::string::npos) << r.substr(0, 400);
       }},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    c.attaquer();
    // The attack's own connections are closed by now, as its locals ended with the call.
    EXPECT_EQ(sante().statut, 200);
  }
  // Nothing an attack sent stayed in memory.
  const long rss_fin = rss_ko(zarn.pid());
  // Both values are in kB, so the margin is 64 MiB: a start at 30,000 kB must end below 95,536 kB.
  EXPECT_LT(rss_fin, rss_depart + 64 * 1024) << "VmRSS " << rss_depart << " kB -> " << rss_fin << " kB";
  zarn.signaler(SIGINT);
  // Exit code 0 shows an orderly stop after all the attacks, not a death by the signal.
  EXPECT_EQ(zarn.attendre_fin(), 0);
}
