#include "types/cout_svg.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "types/arbre_svg.hpp"
#include "types/feuille_svg.hpp"
#include "types/geometrie_svg.hpp"

namespace zarn {

namespace {

using svg::Propriete;

// What the page pays, in bytes of its memory, for what a picture makes the browser build and
// paint. Measured in Chromium (ui/outils/cout_svg.mjs: each construct drawn at several sizes in a
// fresh page, the growth of the page process's peak resident memory over the empty picture,
// divided by the count), then rounded up so that no construct costs more than its weight says:
// - every element built or painted (in the document, in a use's copy, at each marker placed, in
//   a clip path, mask or pattern each time one is applied): 1.9 kB for a rect with its attributes,
//   0.5 kB for an empty group, 1 to 2 kB for a marker placed; a use with its copy, 4.1 kB;
// - a text element: 9 kB with its layout, and for each character it lays out some 160 bytes
//   alone, nearly 200 on the map (29 copies of a text of 20,000 characters took 114 MB there);
// - path data: 11 bytes for each byte of it (a path of a million segments, 8 MB, took 87 MB); a
//   style sheet, 20 bytes for each of its bytes. Copies share them, but draw them again: 1,000
//   copies of a path of 1,000 segments took 12 MB and a second and a half, 99,000 copies of one
//   of 20,000 never drew; a copy is weighed as if it held them;
// - applying a clip path, mask, pattern or filter: 2.3, 4, 5.4 and 21 kB beyond what it draws;
//   a pattern's tile is painted anew for each element it fills, at the size it is drawn, up to
//   2048 x 2048 pixels (7 MB each for tiles as large as a picture of 1600 x 1200); a filter keeps
//   buffers of the area it covers (22 MB for one over that whole picture, 34 MB for two) and its
//   primitives take time over that area (200 of them, 23 s);
// - a picture carried inside (a data address) is decoded whole: 6 to 7.5 bytes a pixel alone,
//   11 on the map, which draws it in its corner too.
// Beyond these, the page keeps the tiles it paints the picture into, whatever the picture holds:
// some 17 MB for the map's view (see COUT_SVG_MAX).
constexpr std::uint64_t ELEMENT = 2048;
constexpr std::uint64_t USE = 2048;
constexpr std::uint64_t TEXTE = 10240;
constexpr std::uint64_t NOEUD_TEXTE = 64;
constexpr std::uint64_t PAR_CARACTERE = 256;
constexpr std::uint64_t PAR_OCTET_TRACE = 12;
constexpr std::uint64_t PAR_OCTET_FEUILLE = 24;
constexpr std::uint64_t PAR_OCTET = 4;
constexpr std::uint64_t PAR_MARQUEUR = 512;
constexpr std::uint64_t PAR_DECOUPE = 2560;
constexpr std::uint64_t PAR_MASQUE = 4096;
constexpr std::uint64_t PAR_MOTIF = 6144;
constexpr std::uint64_t PAR_FILTRE = 32768;
// A filter applied keeps buffers of the area it covers, and its primitives take time over that
// area: a filter of 8 primitives counts the area twice.
constexpr std::uint64_t PRIMITIVES_PAR_ZONE = 8;
constexpr std::uint64_t PAR_PIXEL_INCORPORE = 12;
constexpr std::uint64_t PAR_PIXEL = 4;
// The largest side a picture is drawn at on the map's first view, in device pixels, and the
// largest area the browser paints one pattern tile or one filter's buffer into.
constexpr double COTE_DESSIN = 2048;
constexpr double PIXELS_ZONE_MAX = 2048.0 * 2048.0;
// The references inherited through the tree that one picture may spell before it is refused
// (for the walk's own memory; a drawing keeps a handful).
constexpr std::size_t HERITAGES_MAX = 1 << 20;

constexpr std::uint32_t AUCUN = UINT32_MAX;
constexpr double INFINI = std::numeric_limits<double>::infinity();

enum Part : std::uint8_t { Propre, Copies, Marqueurs, Effets };
constexpr std::size_t NB_PARTS = 4;

constexpr std::uint64_t PLAFOND = std::uint64_t{1} << 62;
std::uint64_t plus(std::uint64_t a, std::uint64_t b) { return std::min(PLAFOND, a + b); }
std::uint64_t fois(std::uint64_t a, std::uint64_t b) { return a != 0 && b > PLAFOND / a ? PLAFOND : a * b; }

struct Cout {
  std::array<std::uint64_t, NB_PARTS> parts{};
  std::uint64_t total() const {
    std::uint64_t t = 0;
    for (auto p : parts) t = plus(t, p);
    return t;
  }
  void ajouter(Part p, std::uint64_t v) { parts[p] = plus(parts[p], v); }
  void ajouter(const Cout& c) {
    for (std::size_t p = 0; p < NB_PARTS; ++p) parts[p] = plus(parts[p], c.parts[p]);
  }
  RefusSvg refus() const {
    const auto p = std::ranges::max_element(parts) - parts.begin();
    switch (p) {
      case Copies: return RefusSvg::TropDeRenvois;
      case Marqueurs: return RefusSvg::TropDeMarqueurs;
      case Effets: return RefusSvg::TropDEffets;
      default: return RefusSvg::TropLourde;
    }
  }
};

// The inherited properties that draw another element: the paints (a pattern) and the markers.
constexpr std::array<Propriete, 5> HERITEES{Propriete::Fill, Propriete::Stroke, Propriete::MarkerStart,
                                            Propriete::MarkerMid, Propriete::MarkerEnd};
constexpr std::array<Propriete, 3> EFFETS{Propriete::ClipPath, Propriete::Mask, Propriete::Filter};
constexpr std::array<std::string_view, 3> NOMS_EFFETS{"clipPath", "mask", "filter"};

bool parmi(std::string_view nom, std::initializer_list<std::string_view> noms) {
  return std::ranges::find(noms, nom) != noms.end();
}
// Shapes that place markers at their vertices.
bool a_sommets(std::string_view nom) { return parmi(nom, {"path", "line", "polyline", "polygon"}); }
// What a paint fills or strokes.
bool peint(std::string_view nom) {
  return a_sommets(nom) || parmi(nom, {"rect", "circle", "ellipse", "text", "tspan", "textPath"});
}
bool textuel(std::string_view nom) { return parmi(nom, {"text", "tspan", "textPath"}); }
// What the page draws where it stands in the tree; the rest (definitions, resources, text about
// the picture) is built there and drawn, if ever, where something applies or copies it.
bool dessine_sur_place(std::string_view nom) {
  return !parmi(nom, {"defs", "symbol", "clipPath", "mask", "marker", "pattern", "filter", "linearGradient",
                      "radialGradient", "title", "desc", "metadata", "style"});
}

// One element of the picture and what it draws besides itself.
struct Element {
  pugi::xml_node noeud;
  std::string_view nom;
  std::uint32_t premier_enfant = AUCUN;
  std::uint32_t frere = AUCUN;
  // What its link draws: a use's element, a pattern's template, a feImage's element.
  std::uint32_t lien = AUCUN;
  std::array<std::vector<std::uint32_t>, EFFETS.size()> effets;
  // For each of HERITEES, the set (in `ensembles`) of what it paints with or places.
  std::array<std::uint32_t, HERITEES.size()> herites{};
  double agrandissement = 1;  // what its own transform may enlarge
  bool fige = true;           // its sizes are its attributes' (no style nor animation changes them)
  std::uint64_t propre = 0;
  std::uint64_t sommets = 0;
};

// Bytes of its own: the element, its attributes, the text right below it.
std::uint64_t poids_propre(const pugi::xml_node& e, std::string_view nom) {
  std::uint64_t p = nom == "use" ? USE : textuel(nom) ? TEXTE : ELEMENT;
  for (pugi::xml_attribute a = e.first_attribute(); a; a = a.next_attribute()) {
    const std::string_view n = a.name();
    const std::uint64_t octets = n.size() + std::string_view(a.value()).size();
    p = plus(p, fois(octets, n == "d" || n == "points" ? PAR_OCTET_TRACE : PAR_OCTET));
  }
  // Text inside a link is laid out as the text around it.
  const std::uint64_t par_octet = nom == "style" ? PAR_OCTET_FEUILLE : textuel(nom) || nom == "a" ? PAR_CARACTERE : 1;
  for (pugi::xml_node t = e.first_child(); t; t = t.next_sibling())
    if (t.type() == pugi::node_pcdata || t.type() == pugi::node_cdata)
      p = plus(p, plus(NOEUD_TEXTE, fois(std::string_view(t.value()).size(), par_octet)));
  return p;
}

std::uint64_t sommets_de(const pugi::xml_node& e, std::string_view nom) {
  if (nom == "path") return svg::sommets_chemin(e.attribute("d").value());
  if (nom == "polyline" || nom == "polygon") return svg::nombres(e.attribute("points").value()) / 2 + 2;
  if (nom == "line") return 2;
  return 0;
}

class Estimation {
 public:
  Estimation(const pugi::xml_node& racine, std::uint64_t budget) : racine_(racine), budget_(budget) {}

  tl::expected<std::uint64_t, RefusSvg> estimer() {
    if (auto r = recenser(); !r) return tl::unexpected(r.error());
    if (auto r = lire_styles(); !r) return tl::unexpected(r.error());
    if (auto r = ordonner(); !r) return tl::unexpected(r.error());
    agrandir();
    return compter();
  }

 private:
  // Every element in document order, with its place in the tree and its ids; the sheets' text.
  tl::expected<void, RefusSvg> recenser() {
    std::unordered_map<const void*, std::uint32_t> rang;
    std::vector<std::uint32_t> dernier_enfant;
    for (pugi::xml_node e = racine_; e; e = svg::element_suivant(e, racine_)) {
      if (elements_.size() == ELEMENTS_SVG_MAX) return tl::unexpected(RefusSvg::TropDElements);
      const auto r = static_cast<std::uint32_t>(elements_.size());
      rang.emplace(e.internal_object(), r);
      if (pugi::xml_attribute id = e.attribute("id")) ids_.emplace(id.value(), r);
      Element nouveau;
      nouveau.noeud = e;
      nouveau.nom = e.name();
      elements_.push_back(std::move(nouveau));
      parent_.push_back(AUCUN);
      dernier_enfant.push_back(AUCUN);
      if (r > 0) {
        const std::uint32_t p = rang.at(e.parent().internal_object());
        parent_[r] = p;
        if (dernier_enfant[p] == AUCUN)
          elements_[p].premier_enfant = r;
        else
          elements_[dernier_enfant[p]].frere = r;
        dernier_enfant[p] = r;
      }
      if (elements_[r].nom == "style") {
        std::string feuille;
        for (pugi::xml_node t = e.first_child(); t; t = t.next_sibling()) feuille += t.value();
        feuilles_.lire(feuille);
      }
    }
    return {};
  }

  std::uint32_t trouver(const std::string& id) const {
    const auto it = ids_.find(id);
    return it == ids_.end() ? AUCUN : it->second;
  }

  // An ensemble: the parent's with `ajouts`, or the parent's itself when they add nothing.
  tl::expected<std::uint32_t, RefusSvg> ensemble(std::uint32_t base, const std::vector<std::uint32_t>& ajouts) {
    if (ajouts.empty()) return base;
    std::vector<std::uint32_t> e = ensembles_[base];
    for (auto a : ajouts)
      if (std::ranges::find(e, a) == e.end()) {
        if (e.size() == svg::CIBLES_MAX) return tl::unexpected(RefusSvg::TropDEffets);
        e.push_back(a);
      }
    if (e.size() == ensembles_[base].size()) return base;
    heritages_ += e.size();
    if (heritages_ > HERITAGES_MAX) return tl::unexpected(RefusSvg::TropDEffets);
    ensembles_.push_back(std::move(e));
    return static_cast<std::uint32_t>(ensembles_.size() - 1);
  }

  // What each element's attributes, style and the sheets make it draw, and what it inherits.
  tl::expected<void, RefusSvg> lire_styles() {
    // Animations set properties on their target: its parent, or the element they link to.
    // Any other attribute they change (a transform, a size) may enlarge it.
    std::unordered_map<std::uint32_t, svg::Reglages> animees;
    std::vector<std::uint32_t> motifs;
    for (std::uint32_t r = 0; r < elements_.size(); ++r) {
      const Element& e = elements_[r];
      if (e.nom == "pattern") motifs.push_back(r);
      if (e.nom != "set" && e.nom != "animate" && e.nom != "animateTransform") continue;
      std::uint32_t cible = parent_[r];
      if (const auto f = svg::fragment_lie(e.noeud)) cible = trouver(*f);
      if (cible == AUCUN) continue;
      const std::string_view nom = e.noeud.attribute("attributeName").value();
      if (!svg::propriete_nommee(nom)) {
        elements_[cible].fige = false;
        // A transform, or a viewBox, that moves may enlarge what the element holds.
        if (e.nom == "animateTransform" || nom.find("ransform") != std::string_view::npos || nom == "viewBox")
          elements_[cible].agrandissement = INFINI;
        continue;
      }
      for (const char* valeur : {"to", "from", "by", "values"})
        svg::poser(animees[cible], nom, e.noeud.attribute(valeur).value());
    }
    ensembles_.assign(1, {});
    for (std::uint32_t r = 0; r < elements_.size(); ++r) {
      Element& e = elements_[r];
      svg::Reglages propres;
      for (pugi::xml_attribute a = e.noeud.first_attribute(); a; a = a.next_attribute()) {
        const std::string_view n = a.name();
        if (n == "style")
          propres.ajouter(svg::lire_declarations(a.value()));
        else if (svg::propriete_nommee(n))
          svg::poser(propres, n, a.value());
      }
      svg::Reglages possibles =
          feuilles_.pour(e.nom, e.noeud.attribute("id").value(), e.noeud.attribute("class").value());
      if (auto it = animees.find(r); it != animees.end()) possibles.ajouter(it->second);
      if (propres.deborde || possibles.deborde) return tl::unexpected(RefusSvg::TropDEffets);
      e.fige = e.fige && !propres.geometrie && !possibles.geometrie;
      e.agrandissement = propres.transforme || possibles.transforme || e.agrandissement == INFINI
                             ? INFINI
                             : svg::agrandissement(e.noeud.attribute("transform").value());
      // A nested viewport scales what it holds by a ratio the walk does not follow.
      if (r > 0 && e.nom == "svg" && e.noeud.attribute("viewBox")) e.agrandissement = INFINI;
      for (std::size_t k = 0; k < EFFETS.size(); ++k)
        for (const auto* cibles : {&propres[EFFETS[k]].cibles, &possibles[EFFETS[k]].cibles})
          for (const auto& id : *cibles)
            if (const auto c = trouver(id); c != AUCUN && elements_[c].nom == NOMS_EFFETS[k] &&
                                            std::ranges::find(e.effets[k], c) == e.effets[k].end())
              e.effets[k].push_back(c);
      for (std::size_t k = 0; k < HERITEES.size(); ++k) {
        const Propriete p = HERITEES[k];
        const std::string_view genre = k < 2 ? "pattern" : "marker";
        // Its own value, when no sheet may change it, stops what the parent passes down.
        const bool propre = propres[p].pose && !possibles[p].mentionne;
        const std::uint32_t base = propre || r == 0 ? 0 : elements_[parent_[r]].herites[k];
        std::vector<std::uint32_t> ajouts;
        for (const auto* reglage : {&propres[p], &possibles[p]}) {
          for (const auto& id : reglage->cibles)
            if (const auto c = trouver(id); c != AUCUN && elements_[c].nom == genre) ajouts.push_back(c);
          // The paint of whatever uses it: any pattern of the picture.
          if (reglage->contexte && k < 2) ajouts.insert(ajouts.end(), motifs.begin(), motifs.end());
        }
        const auto ens = ensemble(base, ajouts);
        if (!ens) return tl::unexpected(ens.error());
        e.herites[k] = *ens;
      }
      if (e.nom == "use" || e.nom == "feImage" || e.nom == "pattern")
        if (const auto f = svg::fragment_lie(e.noeud)) {
          const auto c = trouver(*f);
          if (c != AUCUN && (e.nom != "pattern" || elements_[c].nom == "pattern")) e.lien = c;
        }
      e.propre = poids_propre(e.noeud, e.nom);
      e.sommets = sommets_de(e.noeud, e.nom);
      // Path data given by style: each path it reaches builds it.
      if (e.nom == "path") {
        e.sommets = std::max({e.sommets, propres.sommets_trace, possibles.sommets_trace});
        e.propre = plus(e.propre, fois(std::max(propres.octets_trace, possibles.octets_trace), PAR_OCTET_TRACE));
      }
    }
    return {};
  }

  enum class Lien : std::uint8_t { Enfant, Copie, Modele, Effet, Marqueur, Motif };

  // What drawing `r` draws: its children, its link, its effects, its markers and its patterns
  // (a use's own ones reach the copy it makes).
  template <class F>
  void dependances(std::uint32_t r, F&& voir) const {
    const Element& e = elements_[r];
    for (std::uint32_t c = e.premier_enfant; c != AUCUN; c = elements_[c].frere) voir(c, Lien::Enfant, 0u);
    if (e.lien != AUCUN) voir(e.lien, e.nom == "use" ? Lien::Copie : Lien::Modele, 0u);
    for (std::size_t k = 0; k < EFFETS.size(); ++k)
      for (const auto c : e.effets[k]) voir(c, Lien::Effet, static_cast<unsigned>(k));
    const bool use = e.nom == "use";
    for (std::size_t k = 0; k < HERITEES.size(); ++k) {
      const bool applique = k < 2 ? use || peint(e.nom) : use || a_sommets(e.nom);
      if (!applique) continue;
      for (const auto c : ensembles_[e.herites[k]])
        voir(c, k < 2 ? Lien::Motif : Lien::Marqueur, static_cast<unsigned>(k));
    }
  }

  // Depth first over everything drawing draws: an element met again while it is still open
  // holds itself through a reference, which the browser would follow without end or cut where it
  // pleases. The order in which elements close comes out for the other walks.
  tl::expected<void, RefusSvg> ordonner() {
    enum class Etat : std::uint8_t { Neuf, Ouvert, Ferme };
    std::vector<Etat> etat(elements_.size(), Etat::Neuf);
    std::vector<std::pair<std::uint32_t, bool>> pile{{0, false}};
    ordre_.reserve(elements_.size());
    while (!pile.empty()) {
      auto [r, ouvert] = pile.back();
      if (ouvert) {
        pile.pop_back();
        etat[r] = Etat::Ferme;
        ordre_.push_back(r);
        continue;
      }
      if (etat[r] != Etat::Neuf) {
        pile.pop_back();
        continue;
      }
      pile.back().second = true;
      etat[r] = Etat::Ouvert;
      bool boucle = false;
      dependances(r, [&](std::uint32_t d, Lien, unsigned) {
        if (etat[d] == Etat::Ouvert) boucle = true;
        if (etat[d] == Etat::Neuf) pile.emplace_back(d, false);
      });
      if (boucle) return tl::unexpected(RefusSvg::RenvoiEnBoucle);
    }
    return {};
  }

  // An attribute of a pattern, or of the pattern it takes its template from.
  std::string_view attribut_motif(std::uint32_t p, const char* nom) const {
    for (int sauts = 0; p != AUCUN && sauts < 32; ++sauts, p = elements_[p].lien)
      if (pugi::xml_attribute a = elements_[p].noeud.attribute(nom)) return a.value();
    return {};
  }

  // How much what a link draws may be enlarged beyond the element that draws it.
  double agrandissement_lien(std::uint32_t cible, Lien lien) const {
    const Element& c = elements_[cible];
    switch (lien) {
      case Lien::Enfant:
      case Lien::Modele: return c.agrandissement;
      case Lien::Copie: return c.noeud.attribute("viewBox") ? INFINI : c.agrandissement;
      case Lien::Effet: {
        const bool boite = std::string_view(c.noeud.attribute("clipPathUnits").value()) == "objectBoundingBox" ||
                           std::string_view(c.noeud.attribute("maskContentUnits").value()) == "objectBoundingBox";
        return c.nom == "filter" || boite ? INFINI : c.agrandissement;
      }
      case Lien::Marqueur:
        return std::string_view(c.noeud.attribute("markerUnits").value()) == "userSpaceOnUse" &&
                       !c.noeud.attribute("viewBox")
                   ? 1
                   : INFINI;
      case Lien::Motif:
        return attribut_motif(cible, "viewBox").empty() &&
                       attribut_motif(cible, "patternContentUnits") != "objectBoundingBox"
                   ? svg::agrandissement(attribut_motif(cible, "patternTransform"))
                   : INFINI;
    }
    return INFINI;
  }

  // The most each element may be enlarged, over every way the picture draws it, from the root
  // down: the closing order read backwards puts every element after all that draw it.
  void agrandir() {
    echelle_.assign(elements_.size(), 0);
    echelle_[0] = elements_[0].agrandissement;
    for (auto it = ordre_.rbegin(); it != ordre_.rend(); ++it) {
      const std::uint32_t r = *it;
      dependances(r, [&](std::uint32_t d, Lien lien, unsigned) {
        const double e = echelle_[r] * agrandissement_lien(d, lien);
        if (!(e <= echelle_[d])) echelle_[d] = std::isnan(e) ? INFINI : e;
      });
    }
    // Device pixels for one unit of the picture on the map's first view; without a viewBox the
    // picture is not fitted, and its units may be drawn at any size.
    const auto vue = svg::boite_de_vue(racine_.attribute("viewBox").value());
    pixels_par_unite_ = vue ? COTE_DESSIN / std::min((*vue)[2], (*vue)[3]) : INFINI;
  }

  // The box of a shape whose size its attributes give (a rect, a circle, an ellipse, a picture),
  // in its own units; none for any other element.
  std::optional<std::pair<double, double>> boite(std::uint32_t r) const {
    if (r == AUCUN || !elements_[r].fige) return std::nullopt;
    const Element& e = elements_[r];
    const auto cote = [&](const char* nom, double facteur) -> std::optional<double> {
      const auto l = svg::longueur(e.noeud.attribute(nom).value());
      if (!l || l->pourcent) return std::nullopt;
      return std::abs(l->valeur) * facteur;
    };
    std::optional<double> l, h;
    if (e.nom == "rect" || e.nom == "image") {
      l = cote("width", 1);
      h = cote("height", 1);
    } else if (e.nom == "circle") {
      l = h = cote("r", 2);
    } else if (e.nom == "ellipse") {
      l = cote("rx", 2);
      h = cote("ry", 2);
    }
    if (!l || !h) return std::nullopt;
    return std::pair(*l, *h);
  }

  // Device pixels of an area of the picture's units, enlarged at most `echelle`, up to the most
  // the browser paints at once.
  double pixels(double aire, double echelle) const {
    const double cote = pixels_par_unite_ * echelle;
    const double p = aire * cote * cote;
    return std::isnan(p) ? PIXELS_ZONE_MAX : std::min(p, PIXELS_ZONE_MAX);
  }

  // The pixels of one tile of pattern `p` painted for element `client` (AUCUN: some shape of a
  // use's copy), enlarged at most `echelle`.
  double pixels_tuile(std::uint32_t p, std::uint32_t client, double echelle) const {
    for (std::uint32_t m = p, sauts = 0; m != AUCUN && sauts < 32; m = elements_[m].lien, ++sauts)
      if (!elements_[m].fige) return PIXELS_ZONE_MAX;
    const auto l = svg::longueur(attribut_motif(p, "width"));
    const auto h = svg::longueur(attribut_motif(p, "height"));
    if (!l || !h) return PIXELS_ZONE_MAX;
    if (!(l->valeur > 0 && h->valeur > 0)) return 0;
    double aire = l->valeur * h->valeur;
    if (attribut_motif(p, "patternUnits") == "userSpaceOnUse") {
      if (l->pourcent || h->pourcent) return PIXELS_ZONE_MAX;
    } else {
      // Fractions of the box of the element it fills.
      const auto b = boite(client);
      if (!b) return PIXELS_ZONE_MAX;
      aire *= b->first * b->second / (l->pourcent ? 100 : 1) / (h->pourcent ? 100 : 1);
    }
    return pixels(aire * std::pow(svg::agrandissement(attribut_motif(p, "patternTransform")), 2), echelle);
  }

  // The pixels the buffers of filter `f` cover when applied to element `client`: its region, by
  // default the client's box with a tenth more on each side.
  double pixels_filtre(std::uint32_t f, std::uint32_t client, double echelle) const {
    if (!elements_[f].fige) return PIXELS_ZONE_MAX;
    const auto cote = [&](const char* nom) -> std::optional<svg::Longueur> {
      const pugi::xml_attribute a = elements_[f].noeud.attribute(nom);
      return a ? svg::longueur(a.value()) : svg::Longueur{120, true};
    };
    const auto l = cote("width");
    const auto h = cote("height");
    if (!l || !h) return PIXELS_ZONE_MAX;
    if (!(l->valeur > 0 && h->valeur > 0)) return 0;
    const auto fraction = [](const svg::Longueur& x) { return x.pourcent ? x.valeur / 100 : x.valeur; };
    if (std::string_view(elements_[f].noeud.attribute("filterUnits").value()) == "userSpaceOnUse")
      return l->pourcent || h->pourcent ? PIXELS_ZONE_MAX : pixels(l->valeur * h->valeur, echelle);
    const auto b = boite(client);
    if (!b) return PIXELS_ZONE_MAX;
    return pixels(b->first * fraction(*l) * b->second * fraction(*h), echelle);
  }

  std::uint64_t element_compte(std::uint32_t r) const {
    std::uint64_t n = 0;
    for (std::uint32_t c = elements_[r].premier_enfant; c != AUCUN; c = elements_[c].frere) ++n;
    return n;
  }

  // What drawing each element costs, every element after what it draws: its own weight, what it
  // draws, each time it draws it; then once what the page decodes and keeps for the whole picture.
  tl::expected<std::uint64_t, RefusSvg> compter() {
    // Each element as the page builds it (its tree, its copies), and as it draws it: a resource
    // (a marker, a pattern...) is built where it stands and drawn only where it is applied.
    std::vector<Cout> construits(elements_.size());
    std::vector<Cout> dessines(elements_.size());
    // Drawn below each element (its copies included): the vertices that may take a marker, the
    // shapes a paint may fill, and the most any of them may be enlarged.
    std::vector<std::uint64_t> sommets(elements_.size(), 0);
    std::vector<std::uint64_t> peints(elements_.size(), 0);
    std::vector<double> echelles(elements_.size(), 0);
    for (const std::uint32_t r : ordre_) {
      const Element& e = elements_[r];
      Cout& b = construits[r];
      Cout& c = dessines[r];
      b.ajouter(Propre, e.propre);
      c.ajouter(Propre, e.propre);
      sommets[r] = a_sommets(e.nom) ? e.sommets : 0;
      peints[r] = peint(e.nom) ? 1 : 0;
      echelles[r] = echelle_[r];
      const auto sous_arbre = [&](std::uint32_t d) {
        sommets[r] = plus(sommets[r], sommets[d]);
        peints[r] = plus(peints[r], peints[d]);
        echelles[r] = std::max(echelles[r], echelles[d]);
      };
      dependances(r, [&](std::uint32_t d, Lien lien, unsigned k) {
        const std::uint64_t t = dessines[d].total();
        switch (lien) {
          case Lien::Enfant:
            b.ajouter(construits[d]);
            if (dessine_sur_place(elements_[d].nom)) {
              c.ajouter(dessines[d]);
              sous_arbre(d);
            } else {
              c.ajouter(construits[d]);
            }
            break;
          case Lien::Copie:
            b.ajouter(Copies, construits[d].total());
            c.ajouter(Copies, t);
            sous_arbre(d);
            break;
          case Lien::Modele: c.ajouter(Effets, t); break;
          case Lien::Effet: {
            std::uint64_t surcout = k == 0 ? PAR_DECOUPE : PAR_MASQUE;
            if (k == 2) {
              const auto zone = static_cast<std::uint64_t>(pixels_filtre(d, r, echelle_[r])) * PAR_PIXEL;
              surcout = plus(PAR_FILTRE, fois(zone, 1 + element_compte(d) / PRIMITIVES_PAR_ZONE));
            }
            c.ajouter(Effets, plus(t, surcout));
            break;
          }
          case Lien::Marqueur: {
            // A use's markers reach every shape of its copy; a shape's own, its first vertex
            // (start), its last (end) or every vertex between (mid).
            const std::uint64_t places = e.nom == "use" ? sommets[e.lien] : k == 3 ? e.sommets : 1;
            c.ajouter(Marqueurs, fois(places, plus(t, PAR_MARQUEUR)));
            break;
          }
          case Lien::Motif: {
            const bool use = e.nom == "use";
            const double tuile = use ? pixels_tuile(d, AUCUN, echelles[e.lien]) : pixels_tuile(d, r, echelle_[r]);
            const std::uint64_t une = plus(plus(t, PAR_MOTIF), static_cast<std::uint64_t>(tuile) * PAR_PIXEL);
            c.ajouter(Effets, fois(use ? peints[e.lien] : 1, une));
            break;
          }
        }
      });
    }
    // Once for the whole picture: the pictures it carries, decoded.
    Cout c = dessines[0];
    for (const Element& e : elements_) {
      if (e.nom == "image" || e.nom == "feImage") {
        pugi::xml_attribute lien = e.noeud.attribute("href");
        if (!lien) lien = e.noeud.attribute("xlink:href");
        if (const auto pixels = svg::pixels_image_incorporee(lien.value()))
          c.ajouter(Propre, fois(*pixels, PAR_PIXEL_INCORPORE));
      }
    }
    if (c.total() > budget_) return tl::unexpected(c.refus());
    return c.total();
  }

  const pugi::xml_node racine_;
  const std::uint64_t budget_;
  std::vector<Element> elements_;
  std::vector<std::uint32_t> parent_;
  std::unordered_map<std::string, std::uint32_t> ids_;
  svg::Feuilles feuilles_;
  std::vector<std::vector<std::uint32_t>> ensembles_;
  std::size_t heritages_ = 0;
  std::vector<std::uint32_t> ordre_;
  std::vector<double> echelle_;
  double pixels_par_unite_ = INFINI;
};

}  // namespace

tl::expected<std::uint64_t, RefusSvg> cout_du_dessin(const pugi::xml_node& racine, std::uint64_t budget) {
  return Estimation(racine, budget).estimer();
}

}  // namespace zarn
