// An import measured end to end on a real server (ephemeral loopback port) and a real database:
//   import_service [MOTS]   (1,000,000 words by default)
// and then cancels a second import of the same file at 30 % to time the job's stop.
// uploads the generated DOCX, starts the analysis and polls its status every 10 ms while reading
// the project list beside it, then validates the analysis with everything kept. Prints the wall
// time of each step, the peak resident memory, and the reply times of the polls and of the reads
// made while the analysis ran.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bench/base_temporaire.hpp"
#include "bench/manuscrit_genere.hpp"
#include "bench/pic_memoire.hpp"
#include "serveur/fonctionnalites.hpp"
#include "serveur/http/tests/test_commun.hpp"
#include "types/json.hpp"

namespace {

using namespace zarn;
using HorlogeBanc = std::chrono::steady_clock;

double ms(HorlogeBanc::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Temps {
  std::vector<double> ms;
  void ajouter(double v) { ms.push_back(v); }
  double quantile(double q) {
    if (ms.empty()) return 0;
    std::sort(ms.begin(), ms.end());
    return ms[std::min(ms.size() - 1, static_cast<std::size_t>(q * static_cast<double>(ms.size())))];
  }
  void afficher(const char* nom) {
    std::printf("%-34s n=%zu  médiane %.2f ms  p99 %.2f ms  max %.2f ms\n", nom, ms.size(), quantile(0.5),
                quantile(0.99), quantile(1.0));
  }
};

}  // namespace

int main(int argc, char** argv) {
  const std::size_t mots = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1'000'000;
  const std::string docx = bench::manuscrit_docx(mots);
  bench::BaseTemporaire base;
  EtatServeur etat;
  etat.base = base.base;
  etat.donnees = base.dossier;
  test::ServeurEssai serveur(routeur_api(etat));
  const auto envoyer = [&](const char* methode, const std::string& cible, std::string corps = {},
                           const char* type = "application/json") {
    test::EntetesTest entetes;
    if (!corps.empty()) entetes.emplace_back("Content-Type", type);
    return serveur.envoyer(serveur.requete(methode, cible, std::move(corps), std::move(entetes)));
  };
  std::printf("manuscrit : %zu mots, DOCX de %zu octets\n", mots, docx.size());
  const long rss_avant = bench::memoire_ko("VmRSS:");
  bench::remettre_pic();

  const auto t0 = HorlogeBanc::now();
  const auto id = json::lire(envoyer("POST", "/api/import").corps)->at("id").get<std::uint64_t>();
  const std::string cible = "/api/import/" + std::to_string(id);
  if (envoyer("POST", cible + "/fichier?nom=roman.docx", docx, "application/octet-stream").statut != 200) return 1;
  const auto t_envoi = HorlogeBanc::now();
  if (envoyer("POST", cible + "/analyser").statut != 200) return 1;

  Temps sondages, lectures;
  json::Json etat_import;
  for (;;) {
    auto a = HorlogeBanc::now();
    auto r = envoyer("GET", cible);
    const double duree = ms(HorlogeBanc::now() - a);
    etat_import = *json::lire(r.corps);
    if (etat_import["etat"] != "en_cours") {
      // The last reply carries the whole analysis.
      std::printf("état final avec l'analyse (%zu octets) : %.1f ms\n", r.corps.size(), duree);
      break;
    }
    sondages.ajouter(duree);
    a = HorlogeBanc::now();
    envoyer("GET", "/api/mangas");
    lectures.ajouter(ms(HorlogeBanc::now() - a));
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const auto t_analyse = HorlogeBanc::now();
  if (etat_import["etat"] != "fini") return 1;
  json::Json analyse = etat_import["analyse"];
  for (auto& e : analyse["entites"]) e["garder"] = true;
  for (auto& r : analyse["relations"]) r["garder"] = true;
  for (auto& f : analyse["faits"]) f["garder"] = true;
  const std::string corps = json::ecrire(json::Json{{"titre", "Banc"}, {"analyse", analyse}});
  const auto t_corps = HorlogeBanc::now();
  auto v = envoyer("POST", cible + "/valider", corps);
  const auto t_fin = HorlogeBanc::now();
  if (v.statut != 200) {
    std::printf("validation refusée : %d %s\n", v.statut, v.corps.substr(0, 300).c_str());
    return 1;
  }
  std::printf("envoi %.0f ms, analyse %.0f ms, validation %.0f ms (corps de %zu octets), total %.0f ms\n",
              ms(t_envoi - t0), ms(t_analyse - t_envoi), ms(t_fin - t_corps), corps.size(),
              ms(t_fin - t0) - ms(t_corps - t_analyse));
  std::printf("mémoire : pic %ld Mo (résidente avant %ld Mo)\n", bench::memoire_ko("VmHWM:") / 1024, rss_avant / 1024);
  std::printf("bilan : %s\n", v.corps.c_str());
  // A second import cancelled midway: how long the job takes to notice.
  {
    const auto id2 = json::lire(envoyer("POST", "/api/import").corps)->at("id").get<std::uint64_t>();
    const std::string cible2 = "/api/import/" + std::to_string(id2);
    envoyer("POST", cible2 + "/fichier?nom=roman.docx", docx, "application/octet-stream");
    envoyer("POST", cible2 + "/analyser");
    json::Json e;
    do {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      e = *json::lire(envoyer("GET", cible2).corps);
    } while (e["etat"] == "en_cours" && e["pourcent"].get<int>() < 30);
    const auto a = HorlogeBanc::now();
    envoyer("POST", cible2 + "/annuler");
    do {
      e = *json::lire(envoyer("GET", cible2).corps);
    } while (e["etat"] == "en_cours");
    std::printf("annulation à %d %% (%s) : %s après %.1f ms\n", e["pourcent"].get<int>(),
                e["etape"].get<std::string>().c_str(), e["etat"].get<std::string>().c_str(),
                ms(HorlogeBanc::now() - a));
  }
  sondages.afficher("état de l'import pendant l'analyse");
  lectures.afficher("liste des projets pendant l'analyse");
  return 0;
}
