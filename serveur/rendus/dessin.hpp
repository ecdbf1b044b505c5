#pragma once
// A picture the page holds but must not draw itself (an emblem's SVG, a file the author is picking
// for one), drawn by the server's bounded renderer for it.
#include <cstddef>
#include <string>
#include <string_view>

#include "noyau/erreur.hpp"
#include "serveur/plateforme/rendu_svg.hpp"

namespace zarn::rendus {

// The emblem editor's own bound on a picture (larger ones never leave the page).
inline constexpr std::size_t SVG_ENVOYE_MAX = 307'200;
// Emblems are badges drawn at 28 to 112 pixels; twice that covers a dense screen.
inline constexpr int COTE_EMBLEME = 256;
inline constexpr int COTE_EMBLEME_MAX = 512;

// The SVG drawn as a PNG of `cote` by `cote` pixels (between 16 and COTE_EMBLEME_MAX), fitted
// inside as a page fits a picture into its box. Refuse for bytes that are no SVG the cleaner
// keeps or that are past SVG_ENVOYE_MAX, NonDessinee when the renderer cannot draw it,
// DessinInterrompu when it did not this time.
Resultat<std::string> dessiner_svg_envoye(std::string_view octets, int cote, const RenduSvg& rendu,
                                          const DemandeurDessin& demandeur = {});

}  // namespace zarn::rendus
