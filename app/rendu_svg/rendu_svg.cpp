// The SVG renderer's child: `zarn_rendu_svg <parent> <width> <height> [<whole width> <whole height>
// <x> <y>]` reads a cleaned SVG picture on its standard input and writes it drawn as a PNG of that
// size on its standard output, the picture fitted into it as a page fits a picture into its box.
// With the four last numbers, the PNG is the part at (x, y) of the picture so fitted into a box of
// the whole size: one tile of a drawing too large to make whole. The studio starts it under the
// system's bounds (noyau/enfant_borne.hpp) and never maps the drawing libraries itself. Nothing is
// loaded from elsewhere: the picture comes with no base address.
#include <cairo.h>
#include <gio/gio.h>
#include <librsvg/rsvg.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "noyau/enfant_borne.hpp"

namespace {

// What the parent reads from the exit status: the picture's doing (ILLISIBLE, NON_DESSINEE) is
// kept as such, anything else (USAGE: arguments, input, output, no memory for the surface, whose
// size the parent bounds) is tried again another time.
enum Sortie { DESSINEE = 0, ILLISIBLE = 1, NON_DESSINEE = 2, USAGE = 3 };

constexpr int COTE_MAX = 4096;
// The whole picture's side, within what the drawing library places exactly (24.8 fixed point).
constexpr double ENTIER_MAX = 1 << 21;

int cote(std::string_view texte) {
  int n = 0;
  if (std::from_chars(texte.data(), texte.data() + texte.size(), n).ptr != texte.data() + texte.size()) return 0;
  return n >= 1 && n <= COTE_MAX ? n : 0;
}

// A decimal number within [min, max]; nothing otherwise.
std::optional<double> nombre(std::string_view texte, double min, double max) {
  double v = 0;
  if (std::from_chars(texte.data(), texte.data() + texte.size(), v).ptr != texte.data() + texte.size() ||
      !std::isfinite(v) || v < min || v > max)
    return std::nullopt;
  return v;
}

std::string texte(double v) {
  char tampon[32];
  const auto fin = std::to_chars(tampon, tampon + sizeof tampon, v).ptr;
  return std::string(tampon, fin);
}

bool blanc(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// A length in pixels (96 a inch) when it is absolute: a number, then px, in, cm, mm, pt or pc.
std::optional<double> longueur_absolue(std::string_view v) {
  while (!v.empty() && blanc(v.front())) v.remove_prefix(1);
  while (!v.empty() && blanc(v.back())) v.remove_suffix(1);
  double n = 0;
  const auto [fin, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
  if (ec != std::errc{} || !std::isfinite(n) || n <= 0) return std::nullopt;
  const std::string_view unite(fin, static_cast<std::size_t>(v.data() + v.size() - fin));
  const std::pair<std::string_view, double> unites[] = {
      {"", 1}, {"px", 1}, {"in", 96}, {"cm", 96 / 2.54}, {"mm", 96 / 25.4}, {"pt", 96.0 / 72}, {"pc", 16}};
  for (const auto& [u, k] : unites)
    if (unite == u) return n * k;
  return std::nullopt;
}

// The part at (x, y), `largeur` by `hauteur`, of the picture fitted into a box of `entier_l` by
// `entier_h`: its root element nested, at the whole size, in one whose view is that part. The
// library sizes what it makes for the whole document (the surfaces of filters, masks and groups)
// by the document's own box: the part's, never the whole's. The root is as the cleaner writes it
// (`<svg` first, attributes in double quotes, no `"` nor `>` inside a value); nothing else
// reads.
std::optional<std::string> partie(std::string_view svg, double entier_l, double entier_h, double x, double y,
                                  int largeur, int hauteur) {
  constexpr std::string_view DEBUT = "<svg";
  if (!svg.starts_with(DEBUT) || svg.size() == DEBUT.size()) return std::nullopt;
  std::size_t i = DEBUT.size();
  if (!blanc(svg[i]) && svg[i] != '>' && svg[i] != '/') return std::nullopt;
  std::string racine(DEBUT);
  bool vide = false;
  bool vue = false;
  std::optional<double> propre_l, propre_h;
  for (;;) {
    while (i < svg.size() && blanc(svg[i])) ++i;
    if (i >= svg.size()) return std::nullopt;
    if (svg[i] == '>') {
      ++i;
      break;
    }
    if (svg.substr(i, 2) == "/>") {
      i += 2;
      vide = true;
      break;
    }
    const auto egal = svg.find('=', i);
    if (egal == std::string_view::npos || egal + 1 >= svg.size() || svg[egal + 1] != '"') return std::nullopt;
    const auto fin = svg.find('"', egal + 2);
    if (fin == std::string_view::npos) return std::nullopt;
    // Its place and size are the whole box's.
    const auto nom = svg.substr(i, egal - i);
    const auto valeur = svg.substr(egal + 2, fin - egal - 2);
    vue = vue || nom == "viewBox";
    if (nom == "width") propre_l = longueur_absolue(valeur);
    if (nom == "height") propre_h = longueur_absolue(valeur);
    if (nom != "x" && nom != "y" && nom != "width" && nom != "height")
      racine.append(" ").append(svg.substr(i, fin + 1 - i));
    i = fin + 1;
  }
  // A document drawn whole is fitted to its box by its own size when it has no view: nested, its
  // size becomes its view, or it would not be fitted at all.
  if (!vue && propre_l && propre_h)
    racine.append(R"( viewBox="0 0 )").append(texte(*propre_l)).append(" ").append(texte(*propre_h)).append("\"");
  std::string document = R"(<svg xmlns="http://www.w3.org/2000/svg" width=")" + std::to_string(largeur) +
                         R"(" height=")" + std::to_string(hauteur) + R"(" viewBox=")" + texte(x) + " " + texte(y) +
                         " " + std::to_string(largeur) + " " + std::to_string(hauteur) +
                         R"(" preserveAspectRatio="none">)";
  document.reserve(document.size() + racine.size() + svg.size() + 64);
  document.append(racine).append(R"( width=")").append(texte(entier_l)).append(R"(" height=")");
  document.append(texte(entier_h)).append(R"(">)");
  if (vide)
    document.append("</svg>");
  else
    document.append(svg.substr(i));
  document.append("</svg>");
  return document;
}

cairo_status_t ecrire(void*, const unsigned char* octets, unsigned int taille) {
  return zarn::ecrire_sortie_standard(std::string_view(reinterpret_cast<const char*>(octets), taille))
             ? CAIRO_STATUS_SUCCESS
             : CAIRO_STATUS_WRITE_ERROR;
}

}  // namespace

int main(int argc, char** argv) {
  if ((argc != 4 && argc != 8) || !zarn::lier_au_parent(argv[1])) return USAGE;
  const int largeur = cote(argv[2]);
  const int hauteur = cote(argv[3]);
  if (largeur == 0 || hauteur == 0) return USAGE;
  std::optional<double> l, h, x, y;
  if (argc == 8) {
    l = nombre(argv[4], 1, ENTIER_MAX);
    h = nombre(argv[5], 1, ENTIER_MAX);
    x = nombre(argv[6], 0, ENTIER_MAX);
    y = nombre(argv[7], 0, ENTIER_MAX);
    if (!l || !h || !x || !y || *x >= *l || *y >= *h) return USAGE;
  }
  auto svg = zarn::lire_entree_standard();
  if (!svg) return USAGE;
  if (l) {
    auto document = partie(*svg, *l, *h, *x, *y, largeur, hauteur);
    if (!document) return ILLISIBLE;
    svg = std::move(document);
  }
  const RsvgRectangle cadre{0, 0, static_cast<double>(largeur), static_cast<double>(hauteur)};

  GInputStream* flux = g_memory_input_stream_new_from_data(svg->data(), static_cast<gssize>(svg->size()), nullptr);
  GError* erreur = nullptr;
  // The library's own limits on the document (depth, size) stay on.
  RsvgHandle* image = rsvg_handle_new_from_stream_sync(flux, nullptr, RSVG_HANDLE_FLAGS_NONE, nullptr, &erreur);
  if (!image) return ILLISIBLE;
  rsvg_handle_set_dpi(image, 96);

  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, largeur, hauteur);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) return USAGE;
  cairo_t* cr = cairo_create(surface);
  if (!rsvg_handle_render_document(image, cr, &cadre, &erreur) || cairo_status(cr) != CAIRO_STATUS_SUCCESS)
    return NON_DESSINEE;
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  return cairo_surface_write_to_png_stream(surface, ecrire, nullptr) == CAIRO_STATUS_SUCCESS ? DESSINEE : USAGE;
}
