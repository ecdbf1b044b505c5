#include <algorithm>
#include <cmath>

#include "serveur/carte_monde/document.hpp"

namespace zarn::carte_monde {

namespace {

// A size that cannot divide (0, negative, not finite: only a map written without the save's
// checks) would make every point infinite and the stored map unreadable; such a map keeps its
// coordinates and is only clamped.
double facteur(double nouvelle, double ancienne) {
  if (!std::isfinite(ancienne) || ancienne <= 0 || !std::isfinite(nouvelle)) return 1;
  return nouvelle / ancienne;
}

double borner(double v, double max) {
  if (std::isnan(v)) return 0;
  return std::clamp(v, 0.0, std::max(max, 0.0));
}

}  // namespace

void redimensionner_carte(CarteMonde& c, double largeur, double hauteur) {
  const double kx = facteur(largeur, c.largeur);
  const double ky = facteur(hauteur, c.hauteur);
  auto x = [&](double& v) { v = borner(v * kx, largeur); };
  auto y = [&](double& v) { v = borner(v * ky, hauteur); };
  auto point = [&](Point& p) {
    x(p.x);
    y(p.y);
  };
  auto points = [&](ListePoints& l) { std::for_each(l.begin(), l.end(), point); };

  for (auto& t : c.traits) points(t);
  for (auto& z : c.zones) points(z.points);
  for (auto& ch : c.chemins) points(ch.points);
  for (auto& b : c.brouillard) points(b);
  for (auto& t : c.terrains) points(t.points);
  for (auto& r : c.reperes) x(r.x), y(r.y);
  for (auto& e : c.etiquettes) x(e.x), y(e.y);
  for (auto& n : c.notes) x(n.x), y(n.y);
  for (auto& t : c.tampons) x(t.x), y(t.y);
  if (c.echelle) {
    point(c.echelle->a);
    point(c.echelle->b);
  }
  for (auto& p : c.propositions) {
    if (auto* r = std::get_if<PropositionRepere>(&p)) x(r->repere.x), y(r->repere.y);
    if (auto* e = std::get_if<PropositionEtiquette>(&p)) x(e->etiquette.x), y(e->etiquette.y);
  }
  c.largeur = largeur;
  c.hauteur = hauteur;
}

}  // namespace zarn::carte_monde
