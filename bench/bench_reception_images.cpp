// The peak memory of devices moving heavy pictures, on the real program: device A (zarn headless)
// puts world pictures in a project and pushes them to the stand-in cloud, or to the stand-in
// Google Drive; a fresh device B joins with A's key and receives them in one sync run. Measured,
// as the kernel's high-water mark of each process above what it held before the step:
// - A's sync run that sends them (collect, seal, post), its mark reset just before the run; on
//   Drive, the run also leaves an encrypted copy of the project on Drive, built from the whole
//   project file, after its packets;
// - B's receive, from before its key was entered (B's uploads fail on Drive, so that its runs end
//   before that copy and its peak is the receive's).
// For one picture of 38 MiB (goal: at most three times the picture, sending and receiving), then
// for 400 MiB of pictures (ten of 38 MiB and four of 5 MiB): goal, B's peak within 1.5 times the
// first (the receive holds a bounded part of what the store sends, whatever it holds), and A's
// Drive run about the project file once.
// Needs build/app/zarn (or ZARN_BINAIRE_DIR). Usage: bench_reception_images [nuage|drive]...
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "app/tests/zarn_google.hpp"
#include "app/tests/zarn_nuage.hpp"
#include "bench/pic_memoire.hpp"
#include "kit_test/faux_google.hpp"
#include "kit_test/faux_nuage.hpp"

namespace {

using namespace zarn;
using namespace zarn::test;

constexpr std::size_t MIO = std::size_t{1} << 20;

struct Charge {
  const char* nom;
  std::vector<std::size_t> images;  // their sizes
  std::size_t octets() const { return std::accumulate(images.begin(), images.end(), std::size_t{0}); }
};

struct Mesure {
  long avant_ko = 0;  // resident memory before the step
  long pic_ko = 0;    // the high-water mark after it
  double secondes = 0;
  long au_dessus_ko() const { return pic_ko - avant_ko; }
};

struct Mesures {
  Mesure envoi;      // A's run
  Mesure reception;  // B's
};

[[noreturn]] void echouer(const std::string& quoi) {
  std::fprintf(stderr, "échec : %s\n", quoi.c_str());
  std::exit(1);
}

void verifier_images(const ZarnLance& b, std::size_t attendues) {
  const auto manga = b.json_de("GET", "/api/mangas")[0]["id"].get<std::int64_t>();
  const auto images = b.json_de("GET", "/api/mangas/" + std::to_string(manga) + "/univers")["images"];
  if (images.size() != attendues)
    echouer(std::to_string(images.size()) + " images reçues sur " + std::to_string(attendues));
}

void mettre_images(const ZarnLance& a, const Charge& charge) {
  const auto manga = a.creer_manga("Kaze");
  for (std::size_t i = 0; i < charge.images.size(); ++i)
    if (!a.image_monde(manga, "Image " + std::to_string(i), charge.images[i], static_cast<char>('a' + i % 26)))
      echouer("image refusée");
}

std::string pid(const ZarnLance& z) { return std::to_string(z.processus->pid()); }
long ko(const char* cle, const ZarnLance& z) { return bench::memoire_ko(cle, pid(z)); }

// A step of one program: its resident memory before, its mark reset, the step, its mark after.
template <class F>
Mesure mesurer(const ZarnLance& z, F&& etape) {
  Mesure m;
  m.avant_ko = ko("VmRSS:", z);
  bench::remettre_pic(pid(z));
  const auto debut = std::chrono::steady_clock::now();
  etape();
  m.secondes = std::chrono::duration<double>(std::chrono::steady_clock::now() - debut).count();
  m.pic_ko = ko("VmHWM:", z);
  return m;
}

Mesures par_le_nuage(const Charge& charge) {
  FauxNuage nuage;
  ZarnCompte a(nuage);
  a.connecter(nuage);
  mettre_images(a, charge);
  Mesures m;
  m.envoi = mesurer(a, [&] {
    if (const auto statut = a.synchroniser(); !statut["erreur"].is_null())
      echouer("envoi de A : " + json::ecrire(statut["erreur"]));
  });
  // The posts' bodies go: only the store's own copy stays.
  nuage.effacer_requetes();

  ZarnCompte b(nuage);
  m.reception.avant_ko = ko("VmRSS:", b);
  b.rejoindre(nuage, a);
  const auto debut = std::chrono::steady_clock::now();
  const auto statut = b.synchroniser();
  m.reception.secondes = std::chrono::duration<double>(std::chrono::steady_clock::now() - debut).count();
  if (!statut["erreur"].is_null()) echouer("réception de B : " + json::ecrire(statut["erreur"]));
  m.reception.pic_ko = ko("VmHWM:", b);
  verifier_images(b, charge.images.size());
  return m;
}

// A Google run on request, again while another one (started by the key's entry) is going; its
// error code, none when it went through.
json::Json synchroniser_google(const ZarnGoogle& z) {
  for (;;) {
    const auto statut = z.json_de("POST", "/api/google/synchroniser");
    if (statut["erreur"] != "deja_en_cours") return statut["erreur"];
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
}

Mesures par_drive(const Charge& charge) {
  FauxGoogle google;
  ZarnGoogle a(google);
  a.connecter(google, "code-a");
  mettre_images(a, charge);
  Mesures m;
  m.envoi = mesurer(a, [&] {
    if (const auto e = synchroniser_google(a); !e.is_null())
      echouer("synchronisation Google de A : " + json::ecrire(e));
  });
  google.effacer_requetes();
  // B's runs stop at their first upload, after the receive: the copy of the project a run leaves
  // on Drive once synced (built from the whole project file) never starts, and the peak is the
  // receive's.
  google.injecter(PanneGoogle{.methode = "POST", .chemin = "/upload/drive/v3/files", .premier_seulement = false});

  ZarnGoogle b(google);
  m.reception.avant_ko = ko("VmRSS:", b);
  b.connecter(google, "code-b");
  const auto debut = std::chrono::steady_clock::now();
  // The key's entry starts a run; the one asked for then waits for it and runs again.
  const auto cle = b.json_de("POST", "/api/google/cle", json::ecrire(json::Json{{"phrase", a.phrase()}}));
  if (!cle["erreur"].is_null() && cle["erreur"] != "deja_en_cours")
    echouer("clé de B : " + json::ecrire(cle["erreur"]));
  (void)synchroniser_google(b);
  m.reception.secondes = std::chrono::duration<double>(std::chrono::steady_clock::now() - debut).count();
  m.reception.pic_ko = ko("VmHWM:", b);
  verifier_images(b, charge.images.size());
  return m;
}

void afficher(const char* magasin, const char* qui, const Charge& charge, const Mesure& m) {
  const double image_mo = static_cast<double>(charge.images.front()) / 1e6;
  const double total_mo = static_cast<double>(charge.octets()) / 1e6;
  const double au_dessus_mo = static_cast<double>(m.au_dessus_ko()) * 1024.0 / 1e6;
  std::printf(
      "%s, %s, %s : pic %.1f Mo au-dessus du départ (%.2f fois la plus grande image, %.2f fois le tout), "
      "pic %.1f Mo, %.1f Mo au départ, %.1f s\n",
      magasin, charge.nom, qui, au_dessus_mo, au_dessus_mo / image_mo, au_dessus_mo / total_mo,
      static_cast<double>(m.pic_ko) * 1024.0 / 1e6, static_cast<double>(m.avant_ko) * 1024.0 / 1e6, m.secondes);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> magasins;
  for (int i = 1; i < argc; ++i) magasins.emplace_back(argv[i]);
  if (magasins.empty()) magasins = {"nuage", "drive"};
  std::vector<std::size_t> lourdes(10, 38 * MIO);
  lourdes.insert(lourdes.end(), 4, 5 * MIO);
  const Charge charges[] = {{"une image de 38 Mio", {38 * MIO}}, {"400 Mio d'images", lourdes}};
  for (const auto& magasin : magasins) {
    if (magasin != "nuage" && magasin != "drive") echouer("magasin inconnu : " + magasin);
    const char* envoi = magasin == "nuage" ? "envoi par A" : "run de A (envoi, puis copie du projet)";
    std::vector<Mesures> mesures;
    for (const auto& charge : charges) {
      const Mesures m = magasin == "nuage" ? par_le_nuage(charge) : par_drive(charge);
      afficher(magasin.c_str(), envoi, charge, m.envoi);
      afficher(magasin.c_str(), "réception par B", charge, m.reception);
      mesures.push_back(m);
    }
    const double rapport =
        static_cast<double>(mesures[1].reception.pic_ko) / static_cast<double>(mesures[0].reception.pic_ko);
    std::printf("%s : pic de B pour 400 Mio / pic de B pour 38 Mio = %.2f (but : 1,5 au plus)\n", magasin.c_str(),
                rapport);
    std::fflush(stdout);
  }
  return 0;
}
