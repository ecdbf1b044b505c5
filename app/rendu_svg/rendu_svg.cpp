// The SVG renderer's child: `zarn_rendu_svg <parent> <width> <height>` reads a cleaned SVG picture
// on its standard input and writes it drawn as a PNG of that size on its standard output, the
// picture fitted into it as a page fits a picture into its box. The studio starts it under the
// system's bounds (noyau/enfant_borne.hpp) and never maps the drawing libraries itself. Nothing is
// loaded from elsewhere: the picture comes with no base address.
#include <cairo.h>
#include <gio/gio.h>
#include <librsvg/rsvg.h>

#include <charconv>
#include <cstdlib>
#include <string>
#include <string_view>

#include "noyau/enfant_borne.hpp"

namespace {

// What the parent reads from the exit status: the picture's doing (ILLISIBLE, NON_DESSINEE) is
// kept as such, anything else (USAGE: arguments, input, output, no memory for the surface, whose
// size the parent bounds) is tried again another time.
enum Sortie { DESSINEE = 0, ILLISIBLE = 1, NON_DESSINEE = 2, USAGE = 3 };

constexpr int COTE_MAX = 4096;

int cote(std::string_view texte) {
  int n = 0;
  if (std::from_chars(texte.data(), texte.data() + texte.size(), n).ptr != texte.data() + texte.size()) return 0;
  return n >= 1 && n <= COTE_MAX ? n : 0;
}

cairo_status_t ecrire(void*, const unsigned char* octets, unsigned int taille) {
  return zarn::ecrire_sortie_standard(std::string_view(reinterpret_cast<const char*>(octets), taille))
             ? CAIRO_STATUS_SUCCESS
             : CAIRO_STATUS_WRITE_ERROR;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 || !zarn::lier_au_parent(argv[1])) return USAGE;
  const int largeur = cote(argv[2]);
  const int hauteur = cote(argv[3]);
  if (largeur == 0 || hauteur == 0) return USAGE;
  auto svg = zarn::lire_entree_standard();
  if (!svg) return USAGE;

  GInputStream* flux = g_memory_input_stream_new_from_data(svg->data(), static_cast<gssize>(svg->size()), nullptr);
  GError* erreur = nullptr;
  // The library's own limits on the document (depth, size) stay on.
  RsvgHandle* image = rsvg_handle_new_from_stream_sync(flux, nullptr, RSVG_HANDLE_FLAGS_NONE, nullptr, &erreur);
  if (!image) return ILLISIBLE;
  rsvg_handle_set_dpi(image, 96);

  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, largeur, hauteur);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) return USAGE;
  cairo_t* cr = cairo_create(surface);
  const RsvgRectangle cadre{0, 0, static_cast<double>(largeur), static_cast<double>(hauteur)};
  if (!rsvg_handle_render_document(image, cr, &cadre, &erreur) || cairo_status(cr) != CAIRO_STATUS_SUCCESS)
    return NON_DESSINEE;
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  return cairo_surface_write_to_png_stream(surface, ecrire, nullptr) == CAIRO_STATUS_SUCCESS ? DESSINEE : USAGE;
}
