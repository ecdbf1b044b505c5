// Peak memory of reading a validation body (the reply's analysis as the author kept it), by the
// two readers side by side, each in a child process of its own:
//   validation_memoire [MIO]   (a body of 88 MiB by default)
// - "arbre": the whole text read into a JSON tree, then the record filled from the tree;
// - "flux": the record filled as the text is read (lire_validation_texte).
// Prints, for each, the peak resident memory of the child while it reads, the part of it the
// read added on top of the body already held, and both as multiples of the body.
#include <sys/wait.h>
#include <unistd.h>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "bench/pic_memoire.hpp"
#include "types/import_json.hpp"

namespace {

using namespace zarn;
using namespace zarn::manuscrit;

// A passage of prose of about `n` bytes, varied by `graine`.
std::string prose(std::size_t n, std::size_t graine) {
  static const char* const MOTS[] = {"Aïko", "regarde", "la",     "pluie",  "tomber",  "sur",     "le",
                                     "dojo", "pendant", "que",    "Ren",    "aiguise", "sa",      "lame",
                                     "en",   "silence", "depuis", "l'aube", "et",      "personne"};
  std::string s;
  s.reserve(n + 16);
  for (std::size_t i = graine; s.size() < n; i = i * 7 + 3) {
    if (!s.empty()) s += ' ';
    s += MOTS[i % 20];
  }
  s += '.';
  return s;
}

// An analysis in the shape a long manuscript's gives, grown until its JSON holds `cible` bytes.
std::string corps_validation(std::size_t cible) {
  Validation v;
  v.titre = "Banc";
  Analyse& a = v.analyse;
  a.titre = "Le long roman";
  a.fichiers = {{"roman.docx", GenreFichier::Recit, 1'000'000, std::nullopt}};
  std::string corps;
  for (std::size_t tour = 0;; ++tour) {
    // One step: a chapter with its scenes, the names and facts found in it.
    ChapitreTrouve c;
    c.garder = true;
    c.titre = "Chapitre " + std::to_string(tour + 1);
    c.resume = prose(300, tour);
    for (std::size_t s = 0; s < 6; ++s)
      c.scenes.push_back({"Scène " + std::to_string(s + 1), prose(200, tour + s), 800});
    c.fichier = "roman.docx";
    c.mots = 5000;
    c.dialogues = 40;
    a.chapitres.push_back(std::move(c));
    for (std::size_t k = 0; k < 8; ++k) {
      Entite e;
      e.id = static_cast<std::uint32_t>(a.entites.size() + 1);
      e.garder = true;
      e.nom = "Nom" + std::to_string(e.id);
      e.alias = {"Alias" + std::to_string(e.id)};
      e.description = prose(60, e.id);
      e.occurrences = 12;
      e.repliques = 3;
      e.premiere = tour;
      e.source = {"roman.docx", tour, prose(160, e.id + 1)};
      e.confiance = 70;
      a.entites.push_back(std::move(e));
    }
    for (std::size_t k = 0; k < 6; ++k) {
      const auto n = static_cast<std::uint32_t>(a.entites.size());
      a.relations.push_back({true,
                             n - static_cast<std::uint32_t>(k),
                             n - 7,
                             "allie",
                             "ami",
                             2,
                             tour,
                             {"roman.docx", tour, prose(120, n + k)}});
    }
    for (std::size_t k = 0; k < 4; ++k)
      a.faits.push_back({true, ClasseFait::Regles, prose(100, tour + k), {"roman.docx", tour, prose(120, k)}, false});
    a.evenements.push_back(
        {true, std::nullopt, "plus tard", prose(40, tour), tour, {"roman.docx", tour, prose(120, tour + 2)}});
    if (tour % 64 == 63) {
      corps.clear();
      ecrire_json(corps, a);
      if (corps.size() + 64 >= cible) break;
    }
  }
  std::string texte = R"({"titre":"Banc","analyse":)" + corps + "}";
  return texte;
}

struct Mesure {
  long pic_ko = 0, ajout_ko = 0;
  bool lu = false;
};

// The read in a child of its own, so that neither reader inherits the other's heap.
Mesure dans_un_enfant(const std::function<bool()>& lire) {
  int tube[2];
  if (pipe(tube) != 0) std::exit(1);
  const pid_t enfant = fork();
  if (enfant == 0) {
    close(tube[0]);
    bench::remettre_pic();
    const long avant = bench::memoire_ko("VmRSS:");
    Mesure m;
    m.lu = lire();
    m.pic_ko = bench::memoire_ko("VmHWM:");
    m.ajout_ko = m.pic_ko - avant;
    if (write(tube[1], &m, sizeof m) != static_cast<ssize_t>(sizeof m)) _exit(1);
    _exit(0);
  }
  close(tube[1]);
  Mesure m;
  if (read(tube[0], &m, sizeof m) != static_cast<ssize_t>(sizeof m)) std::exit(1);
  close(tube[0]);
  waitpid(enfant, nullptr, 0);
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t mio = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 88;
  const std::string corps = corps_validation(mio << 20);
  malloc_trim(0);
  const double taille_mio = static_cast<double>(corps.size()) / (1 << 20);
  std::printf("corps de validation : %.1f Mio\n", taille_mio);
  const auto arbre = dans_un_enfant([&] {
    auto valeur = json::lire_ordonne(corps, json::Doublons::GarderTous);
    if (!valeur) return false;
    Validation v;
    return lire_valeur(*valeur, v).has_value();
  });
  const auto flux = dans_un_enfant([&] { return lire_validation_texte(corps).has_value(); });
  for (const auto& [nom, m] : {std::pair{"arbre", arbre}, std::pair{"flux", flux}}) {
    const double pic = static_cast<double>(m.pic_ko) / 1024, ajout = static_cast<double>(m.ajout_ko) / 1024;
    std::printf("%-6s %s  pic %.0f Mio (%.1f× le corps), dont lecture %.0f Mio (%.1f× le corps)\n", nom,
                m.lu ? "lu   " : "REFUS", pic, pic / taille_mio, ajout, ajout / taille_mio);
  }
  return arbre.lu && flux.lu ? 0 : 1;
}
