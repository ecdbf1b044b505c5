// The author's SVG pictures drawn by the bounded child: the size of a drawing, a drawing made once
// and kept by the picture's digest, what the picture causes said as such once and what the moment
// causes tried again, the children at once bounded and what waits for them too, a drawing nobody
// waits for stopped, and the drawings' folder held to its weight.
#include "serveur/plateforme/rendu_svg.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <stdexcept>
#include <thread>
#include <vector>

#include "kit_test/png.hpp"
#include "kit_test/processus.hpp"
#include "kit_test/repertoire.hpp"
#include "kit_test/svg_couteux.hpp"
#include "kit_test/svg_eventail.hpp"
#include "kit_test/svg_plantages.hpp"
#include "noyau/empreinte.hpp"
#include "types/image_svg.hpp"

namespace zarn {
namespace {

using namespace std::chrono_literals;

const std::string CARRE =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 4 3"><rect width="4" height="3" fill="#a53"/></svg>)";
const std::string ROND =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 4 4"><circle r="2" cx="2" cy="2"/></svg>)";

std::pair<int, int> taille_png(const std::string& o) {
  const auto be32 = [&](std::size_t i) {
    return static_cast<int>(static_cast<unsigned char>(o[i]) << 24 | static_cast<unsigned char>(o[i + 1]) << 16 |
                            static_cast<unsigned char>(o[i + 2]) << 8 | static_cast<unsigned char>(o[i + 3]));
  };
  if (o.size() < 24 || !o.starts_with("\x89PNG")) return {0, 0};
  return {be32(16), be32(20)};
}
std::pair<int, int> taille_png(const Resultat<std::string>& r) { return r ? taille_png(*r) : std::make_pair(0, 0); }

std::vector<std::string> noms(const std::filesystem::path& dossier) {
  std::vector<std::string> n;
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator(dossier, ec); !ec && it != std::filesystem::directory_iterator();
       it.increment(ec))
    n.push_back(it->path().filename().string());
  return n;
}

Erreur::Genre genre(const Resultat<std::string>& r) { return r ? Erreur::Genre::Interne : r.error().genre; }

// Polls until `condition` holds; false past the guard (the test has failed).
bool attendre_que(const std::function<bool()>& condition) {
  const auto fin = std::chrono::steady_clock::now() + test::Processus::GARDE;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > fin) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

bool vivant(pid_t pid) { return ::kill(pid, 0) == 0; }

// The renderer beside the test program, behind a script that counts its starts (it execs the
// renderer, which keeps the process and so its tie to the parent). Each start leaves an empty file
// named by its process: the child may write no byte to any file. `avant` runs first: a stand-in
// for the renderer's own behaviour, or, with `retenu`, a hold until the test lets it go.
struct Banc {
  test::RepertoireTemporaire dossier;
  std::filesystem::path compte = dossier.chemin() / "departs";
  bool cree = std::filesystem::create_directory(compte);
  std::filesystem::path libere = dossier.chemin() / "libere";
  std::filesystem::path enveloppe = dossier.chemin() / "enveloppe.sh";

  explicit Banc(const std::string& avant = {}, bool retenu = false) {
    std::ofstream f(enveloppe);
    f << "#!/bin/sh\n: > '" << compte.string() << "'/$$\n" << avant << "\n";
    if (retenu) f << "while [ ! -e '" << libere.string() << "' ]; do /bin/sleep 0.02; done\n";
    f << "exec '" << reglages_rendu_du_programme().programme.string() << "' \"$@\"\n";
    f.close();
    ::chmod(enveloppe.c_str(), 0700);
  }
  ReglagesRendu reglages(BornesEnfant bornes = ReglagesRendu{}.bornes) const {
    ReglagesRendu r;
    r.programme = enveloppe;
    r.bornes = bornes;
    r.cache = dossier.chemin() / "rendus";
    return r;
  }
  // One child at a time: what comes next waits in line.
  ReglagesRendu un_enfant() const {
    auto r = reglages();
    r.en_meme_temps = 1;
    return r;
  }
  std::size_t departs() const { return noms(compte).size(); }
  // The children started so far, by process number.
  std::vector<pid_t> enfants() const {
    std::vector<pid_t> pids;
    for (const auto& n : noms(compte)) pids.push_back(static_cast<pid_t>(std::stol(n)));
    return pids;
  }
  bool attendre_departs(std::size_t n) const {
    return attendre_que([&] { return departs() >= n; });
  }
  void liberer() const { std::ofstream(libere) << ""; }
};

const BornesEnfant SERREES{.memoire = 768ull << 20,
                           .processeur = std::chrono::seconds(3),
                           .delai = std::chrono::milliseconds(300'000),
                           .sortie_max = 96ull << 20};

// A drawing asked from a thread of its own, by an asker the test sends away.
struct Demande {
  std::shared_ptr<Abandon> demandeur = std::make_shared<Abandon>();
  std::future<Resultat<std::string>> fin;

  Demande(const RenduSvg& rendu, std::string svg, TailleRendu taille) {
    fin = std::async(std::launch::async,
                     [&rendu, svg = std::move(svg), taille, d = demandeur] { return rendu.dessiner(svg, taille, d); });
  }
  void partir() const { demandeur->demander(); }
  bool finie() const { return fin.wait_for(0s) == std::future_status::ready; }
  // Its outcome; a failure past the guard means the drawing never ended.
  Resultat<std::string> issue() {
    if (fin.wait_for(test::Processus::GARDE) != std::future_status::ready)
      return Echec(Erreur::interne("toujours en attente"));
    return fin.get();
  }
};

TEST(TailleRendu, ProportionsEtBornes) {
  struct Cas {
    double l, h;
    int cote;
    TailleRendu attendue;
  };
  const Cas cas[] = {
      {400, 300, 100, {100, 75}},          // the long side at the side asked
      {300, 400, 100, {75, 100}},          //
      {100, 75, 1600, {1600, 1200}},       // larger than the picture says: it is drawn, not scaled
      {40000, 30000, 4096, {4096, 3072}},  // the bound, whatever the picture says
      {40000, 10, 4096, {4096, 1}},        // at least one pixel
      {10.4, 7.2, 11, {11, 8}},            //
      {400, 300, 99999, {4096, 3072}},     // never past the bound
      {400, 300, 0, {1, 1}},               //
      {0, 300, 4096, {4096, 4096}},        // a size that does not read: a square
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(std::to_string(c.l) + "x" + std::to_string(c.h) + " @" + std::to_string(c.cote));
    EXPECT_EQ(taille_rendu(c.l, c.h, c.cote), c.attendue);
  }
}

// A drawing too large to make whole is cut into tiles of COTE_TUILE pixels, those of the right and
// bottom edges narrower, at levels a quarter of an octave apart; a level that would pass the
// bound, or a tile outside, is none.
TEST(TuileRendu, DecoupageEtBornes) {
  struct Cas {
    const char* nom;
    double l, h;
    int niveau;
    std::uint64_t x, y;
    std::optional<CadreDessin> attendue;
  };
  const double racine = std::exp2(0.5);
  const Cas cas[] = {
      {"première", 1600, 1200, 0, 0, 0, CadreDessin({512, 512}, PartieRendu{1600, 1200, 0, 0})},
      {"coin", 1600, 1200, 0, 3, 2, CadreDessin({64, 176}, PartieRendu{1600, 1200, 1536, 1024})},
      {"au-delà", 1600, 1200, 0, 4, 0, std::nullopt},
      {"plus bas", 1600, 1200, 0, 0, 3, std::nullopt},
      {"loin", 1600, 1200, 0, ~std::uint64_t{0}, 0, std::nullopt},
      {"au quart", 1600, 1200, -8, 0, 0, CadreDessin({400, 300}, PartieRendu{400, 300, 0, 0})},
      {"un quart d'octave au-dessus", 1600, 1200, 1 * NIVEAUX_PAR_OCTAVE / 2, 4, 3,
       CadreDessin({215, 162}, PartieRendu{1600 * racine, 1200 * racine, 2048, 1536})},
      {"de près", 100, 75, 7 * NIVEAUX_PAR_OCTAVE, 24, 18,
       CadreDessin({512, 384}, PartieRendu{12800, 9600, 12288, 9216})},
      {"fraction", 10.4, 7.2, 0, 0, 0, CadreDessin({11, 8}, PartieRendu{10.4, 7.2, 0, 0})},
      {"trop grande entière", 40000, 30000, 6 * NIVEAUX_PAR_OCTAVE, 0, 0, std::nullopt},
      {"niveau hors bornes", 1600, 1200, NIVEAU_MAX + 1, 0, 0, std::nullopt},
      {"moins d'un pixel", 1600, 1200, -12 * NIVEAUX_PAR_OCTAVE, 0, 0, std::nullopt},
      {"taille illisible", 0, 1200, 0, 0, 0, std::nullopt},
  };

  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    EXPECT_EQ(tuile_rendu(c.l, c.h, c.niveau, c.x, c.y), c.attendue);
  }
}

// The tiles of a drawing, side by side, are the drawing made whole, pixel for pixel (but for the
// rounding of edges): whatever the picture's own box (a view, a size in other units without one),
// it is fitted into the whole the same way.
TEST(RenduSvg, LesTuilesRecomposentLeDessinEntier) {
  const std::string contenu =
      R"s(<defs><linearGradient id="g"><stop offset="0" stop-color="#26a"/><stop offset="1" stop-color="#fc3"/>)s"
      R"s(</linearGradient><pattern id="p" width="20" height="20" patternUnits="userSpaceOnUse">)s"
      R"s(<circle cx="10" cy="10" r="4" fill="#333"/></pattern></defs>)s"
      R"s(<rect width="1600" height="1200" fill="url(#g)"/><rect x="900" y="100" width="500" height="900" )s"
      R"s(fill="url(#p)"/><path d="M100 1100C400 200 700 1300 1500 300" fill="none" stroke="#a10" stroke-width="37"/>)s"
      R"s(<text x="200" y="600" font-size="160" fill="#fff">Ys</text>)s";
  struct Cas {
    const char* nom;
    std::string svg;
  };
  const Cas cas[] = {
      {"taille et vue", R"(<svg xmlns="http://www.w3.org/2000/svg" width="1600" height="1200" x="9" y="9" )"
                        R"(viewBox="0 0 1600 1200">)" +
                            contenu + "</svg>"},
      {"vue seule, d'autres proportions",
       R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 1600 1600" preserveAspectRatio="xMidYMid meet">)" +
           contenu + "</svg>"},
      {"taille seule, en pouces",
       R"(<svg xmlns="http://www.w3.org/2000/svg" width="16.6667in" height="12.5in">)" + contenu + "</svg>"},
  };
  Banc b;
  const RenduSvg rendu(b.reglages());
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    // Half its size: the tiles' scale is not the picture's own.
    const int moitie = -NIVEAUX_PAR_OCTAVE;
    const auto entier = test::lire_png(rendu.dessiner(c.svg, {800, 600}).value_or(""));
    ASSERT_TRUE(entier);
    std::size_t ecarts = 0;
    std::size_t pixels = 0;
    for (std::uint64_t ty = 0; tuile_rendu(1600, 1200, moitie, 0, ty); ++ty)
      for (std::uint64_t tx = 0; tuile_rendu(1600, 1200, moitie, tx, ty); ++tx) {
        const auto cadre = tuile_rendu(1600, 1200, moitie, tx, ty);
        const auto tuile = test::lire_png(rendu.dessiner(c.svg, *cadre).value_or(""));
        ASSERT_TRUE(tuile);
        ASSERT_EQ(std::make_pair(tuile->largeur, tuile->hauteur),
                  std::make_pair(cadre->taille.largeur, cadre->taille.hauteur));
        const int x0 = static_cast<int>(cadre->partie->x), y0 = static_cast<int>(cadre->partie->y);
        pixels += static_cast<std::size_t>(tuile->largeur) * tuile->hauteur;
        for (int y = 0; y < tuile->hauteur; ++y)
          for (int x = 0; x < tuile->largeur; ++x)
            for (int k = 0; k < 4; ++k)
              ecarts += std::abs(tuile->pixel(x, y)[k] - entier->pixel(x0 + x, y0 + y)[k]) > 2;
      }
    EXPECT_EQ(pixels, 800u * 600u);
    // Edges of shapes may be antialiased a shade apart.
    EXPECT_LT(ecarts, 800u * 600u / 1000u);
  }
}

// A tile costs what it shows, whatever the scale: what a filter or a group makes is the tile's
// size, never the whole drawing's, so that a filtered map or a sheet of noise is drawn close in
// within the bounds that drawing them whole at that scale would pass a thousand times.
TEST(RenduSvg, UneTuileCouteCeQuElleMontre) {
  Banc b;
  const RenduSvg rendu(b.reglages());
  struct Cas {
    const char* nom;
    std::string svg;
    double l, h;
    int niveau;
  };
  const Cas cas[] = {
      {"carte filtrée", test::svg_carte_filtree(), 4096, 3072, 3 * NIVEAUX_PAR_OCTAVE},
      {"bruit", test::svg_turbulence(), 4096, 4096, 5 * NIVEAUX_PAR_OCTAVE},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    const auto cadre = tuile_rendu(c.l, c.h, c.niveau, 10, 7);
    ASSERT_TRUE(cadre);
    const auto png = rendu.dessiner(c.svg, *cadre);
    ASSERT_TRUE(png) << debug_erreur(png.error());
    EXPECT_EQ(taille_png(*png), std::make_pair(COTE_TUILE, COTE_TUILE));
  }
}

// A picture is drawn once for each size: asked again, even by another renderer on the same folder
// (a restart), the kept drawing comes back without a child.
TEST(RenduSvg, UnDessinEstFaitUneFoisParTaille) {
  Banc b;
  {
    const RenduSvg rendu(b.reglages());
    const auto png = rendu.dessiner(CARRE, {40, 30});
    ASSERT_TRUE(png);
    EXPECT_EQ(taille_png(*png), std::make_pair(40, 30));
    EXPECT_EQ(rendu.dessiner(CARRE, {40, 30}), png);
    EXPECT_EQ(b.departs(), 1u);
    EXPECT_EQ(taille_png(rendu.dessiner(CARRE, {20, 15})), std::make_pair(20, 15));
    EXPECT_EQ(b.departs(), 2u);
  }
  const RenduSvg apres(b.reglages());
  EXPECT_TRUE(apres.dessiner(CARRE, {40, 30}));
  EXPECT_EQ(b.departs(), 2u);
}

// What the picture makes the child spend (its CPU bound here) is said as such, and never tried
// again; what once ended the process is drawn; what the cleaner refuses is never handed to the
// child.
TEST(RenduSvg, CeQuiDepasseLesBornesEstDitUneFois) {
  Banc b;
  const RenduSvg rendu(b.reglages(SERREES));
  const std::string chaine = test::svg_marqueurs_en_chaine();
  EXPECT_EQ(genre(rendu.dessiner(chaine, {1600, 1200})), Erreur::Genre::NonDessinee);
  EXPECT_EQ(genre(rendu.dessiner(test::svg_eventail(), {100, 100})), Erreur::Genre::NonDessinee);
  const auto departs = b.departs();
  EXPECT_EQ(genre(rendu.dessiner(chaine, {1600, 1200})), Erreur::Genre::NonDessinee);
  EXPECT_EQ(genre(rendu.dessiner(test::svg_eventail(), {100, 100})), Erreur::Genre::NonDessinee);
  EXPECT_EQ(b.departs(), departs);
  for (const auto& p : test::svg_plantages()) EXPECT_TRUE(rendu.dessiner(p.svg, {100, 100})) << p.nom;
  const auto avant = b.departs();
  EXPECT_EQ(genre(rendu.dessiner(R"(<svg xmlns="http://www.w3.org/2000/svg"><g></svg>)", {10, 10})),
            Erreur::Genre::NonDessinee);
  EXPECT_EQ(b.departs(), avant);
}

// How the child ended decides what the outcome says of the picture: what the picture causes
// (its CPU bound, a crash or an abort, the library's refusal, a document it cannot read, an
// output too large) is kept, and the same picture is never given to a child again; what the
// moment causes (a signal sent from elsewhere, a usage exit, the deadline, an output that is no
// picture) is answered as a drawing to try again, and the next ask tries.
TEST(RenduSvg, CeQueLImageCauseEstGardeLeResteEstReessaye) {
  struct Cas {
    const char* nom;
    std::string comportement;  // the renderer's stand-in, in the shell
    bool gardee;
    BornesEnfant bornes = ReglagesRendu{}.bornes;
  };
  BornesEnfant une_seconde = ReglagesRendu{}.bornes;
  une_seconde.processeur = 1s;
  BornesEnfant courte = ReglagesRendu{}.bornes;
  // Long enough for the stand-in to have started whatever the machine's load.
  courte.delai = 5s;
  BornesEnfant petite_sortie = ReglagesRendu{}.bornes;
  petite_sortie.sortie_max = 1024;
  const Cas cas[] = {
      {"plantage", "kill -SEGV $$", true},
      {"abandon de la bibliothèque", "kill -ABRT $$", true},
      {"borne de temps de calcul", "while true; do true; done", true, une_seconde},
      {"document illisible", "exit 1", true},
      {"refus du moteur", "exit 2", true},
      {"sortie trop lourde", "while true; do echo 0123456789abcdef; done", true, petite_sortie},
      {"tué d'ailleurs (mémoire du système)", "kill -KILL $$", false},
      {"fin de session", "kill -TERM $$", false},
      {"Ctrl-C", "kill -INT $$", false},
      {"terminal fermé", "kill -HUP $$", false},
      {"sortie d'usage", "exit 3", false},
      {"délai", "exec /bin/sleep 600", false, courte},
      {"sortie qui n'est pas une image", "echo bonjour; exit 0", false},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    Banc b(c.comportement);
    const RenduSvg rendu(b.reglages(c.bornes));
    const auto attendu = c.gardee ? Erreur::Genre::NonDessinee : Erreur::Genre::DessinInterrompu;
    const auto premiere = rendu.dessiner(CARRE, {40, 30});
    ASSERT_FALSE(premiere);
    EXPECT_EQ(premiere.error().genre, attendu);
    EXPECT_EQ(b.departs(), 1u);
    const auto seconde = rendu.dessiner(CARRE, {40, 30});
    ASSERT_FALSE(seconde);
    EXPECT_EQ(seconde.error().genre, attendu);
    EXPECT_EQ(b.departs(), c.gardee ? 1u : 2u);
    // Kept for the next start too; what failed for the moment leaves nothing.
    std::size_t echecs = 0;
    for (const auto& n : noms(b.dossier.chemin() / "rendus")) echecs += n.ends_with(".echec");
    EXPECT_EQ(echecs, c.gardee ? 1u : 0u);
  }
}

// An outcome kept by an older studio, whose renderer or cleaner were not this one's, is not taken:
// it may have been a failure of the moment kept as the picture's.
TEST(RenduSvg, CeQuUneVersionAnterieureAGardeNEstPasRepris) {
  Banc b;
  const auto dossier = b.dossier.chemin() / "rendus";
  std::filesystem::create_directories(dossier);
  std::ofstream(dossier / ("1-" + empreinte_hex(CARRE) + "-40x30.echec")) << "";
  const RenduSvg rendu(b.reglages());
  EXPECT_EQ(taille_png(rendu.dessiner(CARRE, {40, 30})), std::make_pair(40, 30));
  EXPECT_EQ(b.departs(), 1u);
}

// A picture asked for by many requests at once is drawn by one child; the others wait for it.
TEST(RenduSvg, DesDemandesSimultaneesNeLancentQuUnEnfant) {
  Banc b;
  const RenduSvg rendu(b.reglages());
  const std::string carte = test::svg_carte_dessinee(20'000, 200, 200);
  std::vector<std::future<Resultat<std::string>>> demandes;
  for (int i = 0; i < 8; ++i)
    demandes.push_back(std::async(std::launch::async, [&] { return rendu.dessiner(carte, {800, 600}); }));
  for (auto& d : demandes) EXPECT_EQ(taille_png(d.get()), std::make_pair(800, 600));
  EXPECT_EQ(b.departs(), 1u);
}

// A drawing goes on while one of its askers still waits, and stops once all of them have gone:
// its child ends at once, nothing is kept, and the turn it held goes to the next drawing. An
// asker that leaves the line before its turn leaves it.
TEST(RenduSvg, UnDessinQuePlusPersonneNAttendEstArrete) {
  Banc b({}, /*retenu=*/true);
  const RenduSvg rendu(b.un_enfant());

  // One of two askers goes: the drawing is made for the other.
  Demande premier(rendu, CARRE, {40, 30});
  ASSERT_TRUE(b.attendre_departs(1));
  Demande second(rendu, CARRE, {40, 30});
  second.partir();
  EXPECT_EQ(genre(second.issue()), Erreur::Genre::DessinInterrompu);
  b.liberer();
  EXPECT_EQ(taille_png(premier.issue()), std::make_pair(40, 30));
  EXPECT_EQ(b.departs(), 1u);
  std::filesystem::remove(b.libere);
  const auto avant = b.enfants();

  // Both go: the child is stopped, though it would never end by itself.
  Demande a(rendu, ROND, {40, 40});
  ASSERT_TRUE(b.attendre_departs(2));
  Demande suivant(rendu, ROND, {40, 40});
  // Another drawing waits in line behind it; its asker goes before its turn.
  Demande en_file(rendu, CARRE, {20, 15});
  en_file.partir();
  EXPECT_EQ(genre(en_file.issue()), Erreur::Genre::DessinInterrompu);
  a.partir();
  suivant.partir();
  EXPECT_EQ(genre(a.issue()), Erreur::Genre::DessinInterrompu);
  EXPECT_EQ(genre(suivant.issue()), Erreur::Genre::DessinInterrompu);
  for (const pid_t p : b.enfants()) {
    if (std::ranges::find(avant, p) == avant.end()) {
      EXPECT_FALSE(vivant(p)) << p;
    }
  }
  EXPECT_EQ(b.departs(), 2u);

  // The only turn is free again: a small drawing asked now is made, and the stopped one is made
  // when asked again.
  b.liberer();
  EXPECT_EQ(taille_png(Demande(rendu, CARRE, {10, 8}).issue()), std::make_pair(10, 8));
  EXPECT_EQ(taille_png(Demande(rendu, ROND, {40, 40}).issue()), std::make_pair(40, 40));
}

// What waits for a child is bounded: past the line's length, a drawing is answered at once as one
// to try again, and the line goes on.
TEST(RenduSvg, CeQuiAttendSonTourEstBorne) {
  Banc b({}, /*retenu=*/true);
  auto reglages = b.un_enfant();
  reglages.en_attente_max = 1;
  const RenduSvg rendu(reglages);
  Demande en_cours(rendu, CARRE, {40, 30});
  ASSERT_TRUE(b.attendre_departs(1));
  Demande en_file(rendu, CARRE, {20, 15});
  // The line is full once a turn asked by one already gone is refused for that.
  const auto deja_parti = std::make_shared<Abandon>();
  deja_parti->demander();
  const auto trop = [&](const Resultat<RenduSvg::Place>& r) {
    return !r && r.error().texte == "trop de dessins en attente";
  };
  ASSERT_TRUE(attendre_que([&] { return trop(rendu.prendre_place(deja_parti)); }));
  const auto refusee = Demande(rendu, ROND, {40, 40}).issue();
  ASSERT_FALSE(refusee);
  EXPECT_EQ(refusee.error().texte, "trop de dessins en attente");
  EXPECT_EQ(message_erreur(refusee.error()).code, "dessin_interrompu");
  EXPECT_EQ(message_erreur(refusee.error()).statut, 503);
  b.liberer();
  EXPECT_EQ(taille_png(en_cours.issue()), std::make_pair(40, 30));
  EXPECT_EQ(taille_png(en_file.issue()), std::make_pair(20, 15));
  EXPECT_EQ(taille_png(Demande(rendu, ROND, {40, 40}).issue()), std::make_pair(40, 40));
}

// The studio closing stops what is drawn and answers what waits, at once; nothing is kept.
TEST(RenduSvg, LArretDuStudioRepondATous) {
  Banc b({}, /*retenu=*/true);
  const RenduSvg rendu(b.un_enfant());
  Demande en_cours(rendu, CARRE, {40, 30});
  ASSERT_TRUE(b.attendre_departs(1));
  Demande en_file(rendu, ROND, {40, 40});
  rendu.arreter();
  EXPECT_EQ(genre(en_cours.issue()), Erreur::Genre::DessinInterrompu);
  EXPECT_EQ(genre(en_file.issue()), Erreur::Genre::DessinInterrompu);
  EXPECT_EQ(genre(rendu.dessiner(ROND, {20, 20})), Erreur::Genre::DessinInterrompu);
  for (const pid_t p : b.enfants()) EXPECT_FALSE(vivant(p)) << p;
  for (const auto& n : noms(b.dossier.chemin() / "rendus"))
    EXPECT_FALSE(n.ends_with(".png") || n.ends_with(".echec")) << n;
}

// A drawing whose bytes could not be had gives its turn back and leaves the list of drawings
// being made, however it failed: the next one is made.
TEST(RenduSvg, UnDessinQuiEchoueRendSonTour) {
  Banc b;
  const RenduSvg rendu(b.un_enfant());
  const auto empreinte = empreinte_hex(CARRE);
  EXPECT_THROW((void)rendu.dessiner_stockee(empreinte, {40, 30},
                                            []() -> Resultat<std::string> { throw std::runtime_error("lecture"); }),
               std::runtime_error);
  const auto illisible = rendu.dessiner_stockee(
      empreinte, {40, 30}, []() -> Resultat<std::string> { return Echec(Erreur::base("occupée", 5)); });
  EXPECT_EQ(genre(illisible), Erreur::Genre::Base);
  EXPECT_EQ(taille_png(rendu.dessiner_stockee(empreinte, {40, 30}, [] { return Resultat<std::string>(CARRE); })),
            std::make_pair(40, 30));
  EXPECT_EQ(taille_png(rendu.dessiner(ROND, {8, 8})), std::make_pair(8, 8));
}

// Stored bytes are served as they are only once they are known to be the cleaner's writing.
TEST(RenduSvg, PropreSeulementCeQueLeNettoyageEcrit) {
  Banc b;
  const RenduSvg rendu(b.reglages());
  const std::string avec_script =
      R"s(<svg xmlns="http://www.w3.org/2000/svg" onload="alert(1)"><script>alert(2)</script><rect width="9"/></svg>)s";
  EXPECT_EQ(rendu.propre(avec_script), assainir_svg(avec_script));
  EXPECT_EQ(rendu.propre(CARRE), CARRE);
  EXPECT_EQ(rendu.propre(R"(<svg xmlns="http://www.w3.org/2000/svg"><g></svg>)"), std::nullopt);
  // A mark is a name in the folder: bytes fresh from the cleaner are served from then on as they are.
  rendu.noter_propre(*assainir_svg(avec_script));
  EXPECT_EQ(rendu.propre(*assainir_svg(avec_script)), assainir_svg(avec_script));
}

// The folder never holds more than its bound: the oldest drawings go first.
TEST(CacheRendus, LePlusAncienPartDAbord) {
  test::RepertoireTemporaire d;
  const CacheRendus cache(d.chemin() / "rendus", 2500);
  const std::string kilo(1000, 'x');
  cache.ecrire("a", kilo);
  cache.ecrire("b", kilo);
  // Dates a second apart, whatever the file system's resolution.
  std::filesystem::last_write_time(
      d.chemin() / "rendus" / "a",
      std::filesystem::last_write_time(d.chemin() / "rendus" / "b") - std::chrono::seconds(10));
  cache.ecrire("c", kilo);
  EXPECT_FALSE(cache.contient("a"));
  EXPECT_EQ(cache.lire("b"), kilo);
  EXPECT_EQ(cache.lire("c"), kilo);
  struct stat st {};
  ASSERT_EQ(::stat((d.chemin() / "rendus").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // No folder, nothing kept.
  const CacheRendus aucun({}, 2500);
  aucun.ecrire("a", kilo);
  EXPECT_FALSE(aucun.contient("a"));
}

// A folder removed while the studio runs is made again by the next drawing kept, owner-only.
TEST(CacheRendus, UnDossierRetireEstRefait) {
  test::RepertoireTemporaire d;
  const auto dossier = d.chemin() / "rendus";
  const CacheRendus cache(dossier, 2500);
  cache.ecrire("a", "1");
  std::filesystem::remove_all(dossier);
  EXPECT_EQ(cache.lire("a"), std::nullopt);
  cache.ecrire("b", "2");
  EXPECT_EQ(cache.lire("b"), "2");
  struct stat st {};
  ASSERT_EQ(::stat(dossier.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

}  // namespace
}  // namespace zarn
