// The SVG renderer and the cleaner measured on the tests' pictures, with the studio's own bounds:
//  - an ordinary drawn map through the import's preparation (cleaned, then drawn at the map's
//    size by the child, the drawing kept), the median of five on a fresh drawings' folder each;
//  - maps drawn for the screen: whole at the working size and at their own, and one tile at
//    several scales;
//  - every picture of the tables drawn by the child at 1600x1200 and at the bound (4096 px): what
//    became of it, its CPU and wall time, its peak memory;
//  - the cleaner's peak memory for 40 MiB pictures of several shapes, against their weight.
// Needs build/app/zarn_rendu_svg beside this program (the build copies it). Usage: rendu_svg
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/pic_memoire.hpp"
#include "kit_test/repertoire.hpp"
#include "kit_test/svg_couteux.hpp"
#include "kit_test/svg_eventail.hpp"
#include "kit_test/svg_plantages.hpp"
#include "noyau/enfant_borne.hpp"
#include "serveur/plateforme/rendu_svg.hpp"
#include "serveur/univers/carte_monde.hpp"
#include "types/image_svg.hpp"

namespace {

using namespace zarn;
using Horloge = std::chrono::steady_clock;

constexpr std::size_t QUARANTE_MIO = std::size_t{40} << 20;

const char* issue(const tl::expected<IssueEnfant, EchecEnfant>& r) {
  if (r) return "dessinée";
  switch (r.error().fin) {
    case FinEnfant::Lancement: return "non lancée";
    case FinEnfant::Delai: return "délai";
    case FinEnfant::Arret: return "arrêt";
    case FinEnfant::SortieTrop: return "sortie trop lourde";
    case FinEnfant::Processeur: return "borne de CPU";
    case FinEnfant::Plantage: return "plantage ou mémoire";
    case FinEnfant::Signal: return "signal d'ailleurs";
    case FinEnfant::Statut: return "refusée par le moteur";
  }
  return "?";
}

void importer_carte() {
  const std::string carte = test::svg_carte_dessinee();
  std::vector<double> durees;
  for (int i = 0; i < 5; ++i) {
    test::RepertoireTemporaire dossier;
    const RenduSvg rendu(reglages_rendu_du_programme(dossier.chemin() / "rendus"));
    const auto debut = Horloge::now();
    const auto prete = univers::preparer_image_lore({"carte", 1600, 1200, "", ""}, carte, rendu);
    durees.push_back(std::chrono::duration<double>(Horloge::now() - debut).count());
    if (!prete) {
      std::printf("carte dessinée : refusée (%s)\n", debug_erreur(prete.error()).c_str());
      return;
    }
  }
  std::ranges::sort(durees);
  std::printf(
      "carte dessinée (%.1f Mo) préparée à l'import (nettoyée, dessinée en 1600x1200) : médiane %.2f s, "
      "de %.2f à %.2f s\n",
      carte.size() / 1e6, durees[2], durees.front(), durees.back());
}

void dessiner_tables() {
  std::vector<std::pair<std::string, std::string>> images;
  images.emplace_back("carte dessinée", test::svg_carte_dessinee());
  for (auto& c : test::svg_couteux()) images.emplace_back(c.nom, std::move(c.svg));
  images.emplace_back("éventail de 2 sur 30 niveaux", test::svg_eventail());
  for (auto& c : test::svg_plantages()) images.emplace_back(c.nom, std::move(c.svg));
  const auto reglages = reglages_rendu_du_programme();
  std::printf("bornes : %.0f Mio d'espace d'adresses, %lld s de CPU, %lld s en tout\n",
              reglages.bornes.memoire / 1048576.0, static_cast<long long>(reglages.bornes.processeur.count()),
              static_cast<long long>(reglages.bornes.delai.count() / 1000));
  for (const auto& [nom, svg] : images) {
    const auto propre = assainir_svg(svg);
    if (!propre) {
      std::printf("%-52s refusée par le nettoyage\n", nom.c_str());
      continue;
    }
    for (const int cote : {1600, COTE_RENDU_MAX}) {
      const auto taille = taille_rendu(1600, 1200, cote);
      const std::string arguments[] = {std::to_string(::getpid()), std::to_string(taille.largeur),
                                       std::to_string(taille.hauteur)};
      DepensesEnfant d;
      const auto r = executer_enfant(reglages.programme, arguments, *propre, reglages.bornes, {}, &d);
      std::printf("%-52s %4dx%-4d %-24s CPU %6.2f s, %6.2f s, pic %6.1f Mo\n", nom.c_str(), taille.largeur,
                  taille.hauteur, issue(r), d.processeur, d.duree, d.memoire_max / 1e6);
      std::fflush(stdout);
    }
  }
}

// Maps drawn for the screen: whole at the working size (what the import checks) and at their own
// size (what the import once asked), then one tile near the middle at their own size, 4 and 32
// times it: what each costs the child.
void dessiner_tuiles() {
  const auto reglages = reglages_rendu_du_programme();
  const std::pair<const char*, std::string> cartes[] = {
      {"carte dessinée 1600 × 1200", test::svg_carte_dessinee()},
      {"carte filtrée 4096 × 3072", test::svg_carte_filtree()},
      {"bruit 4096 × 4096", test::svg_turbulence()},
  };
  const std::pair<double, double> tailles[] = {{1600, 1200}, {4096, 3072}, {4096, 4096}};
  std::printf("tuiles de %d pixels de côté\n", COTE_TUILE);
  for (std::size_t k = 0; k < std::size(cartes); ++k) {
    const auto& [nom, svg] = cartes[k];
    const auto [l, h] = tailles[k];
    const auto propre = assainir_svg(svg);
    if (!propre) continue;
    const auto mesurer = [&](const std::string& quoi, const CadreDessin& cadre) {
      std::vector<std::string> arguments{std::to_string(::getpid()), std::to_string(cadre.taille.largeur),
                                         std::to_string(cadre.taille.hauteur)};
      if (const auto& p = cadre.partie)
        for (const double v : {p->largeur, p->hauteur, p->x, p->y}) arguments.push_back(std::to_string(v));
      DepensesEnfant d;
      const auto r = executer_enfant(reglages.programme, arguments, *propre, reglages.bornes, {}, &d);
      std::printf("%-28s %-30s %-24s CPU %6.2f s, %6.2f s, pic %6.1f Mo\n", nom, quoi.c_str(), issue(r), d.processeur,
                  d.duree, d.memoire_max / 1e6);
      std::fflush(stdout);
    };
    mesurer("entière, taille de travail", taille_rendu(l, h, COTE_TRAVAIL));
    mesurer("entière, sa taille", taille_rendu(l, h, static_cast<int>(std::max(l, h))));
    for (const int octaves : {0, 2, 5}) {
      const int niveau = octaves * NIVEAUX_PAR_OCTAVE;
      const double echelle = std::exp2(octaves);
      const auto milieu = [&](double cote) { return static_cast<std::uint64_t>(cote * echelle / 2 / COTE_TUILE); };
      if (const auto tuile = tuile_rendu(l, h, niveau, milieu(l), milieu(h)))
        mesurer("tuile à " + std::to_string(static_cast<int>(echelle)) + " fois sa taille", *tuile);
    }
  }
}

void memoire_du_nettoyage() {
  const std::string debut = R"(<svg xmlns="http://www.w3.org/2000/svg">)", fin = "</svg>";
  const auto remplir = [&](const std::string& ouverture, const std::string& motif, const std::string& fermeture) {
    std::string svg = debut + ouverture;
    while (svg.size() + motif.size() + fermeture.size() + fin.size() < QUARANTE_MIO) svg += motif;
    return svg + fermeture + fin;
  };
  std::string groupes = debut;
  for (std::uint64_t i = 1; i < ELEMENTS_SVG_MAX; ++i) groupes += "<g/>";
  groupes += fin;
  const std::pair<const char*, std::string> formes[] = {
      {"une feuille de style", remplir("<style>", ".c{fill:#a53}", "</style>")},
      {"un texte", remplir("<text>", "abcdefghij", "</text>")},
      {"un tracé", remplir("<path d=\"M0 0", "L1 2", "\"/>")},
      {"200 000 groupes (la borne)", groupes},
  };
  for (const auto& [nom, svg] : formes) {
    bench::remettre_pic();
    const long avant = bench::memoire_ko("VmRSS:");
    const auto debut_nettoyage = Horloge::now();
    const auto propre = assainir_svg_motive(svg);
    const double duree = std::chrono::duration<double>(Horloge::now() - debut_nettoyage).count();
    const long pic = bench::memoire_ko("VmHWM:");
    std::printf("nettoyage, %-28s %5.1f Mo : %s en %.2f s, pic %.0f Mo au-dessus (%.1f fois son poids)\n", nom,
                svg.size() / 1e6, propre ? "gardée" : "refusée", duree, (pic - avant) / 1024.0,
                (pic - avant) * 1024.0 / static_cast<double>(svg.size()));
    std::fflush(stdout);
  }
}

}  // namespace

int main() {
  importer_carte();
  dessiner_tuiles();
  dessiner_tables();
  memoire_du_nettoyage();
  return 0;
}
