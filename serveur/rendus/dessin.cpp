/*
 * Checks a posted SVG by size, then by kind, then with the cleaner, and has it drawn as a square
 * PNG; each failed check returns its own sentence for the user.
 */
#include "serveur/rendus/dessin.hpp"

#include <algorithm>

#include "types/image.hpp"
#include "types/image_svg.hpp"

namespace zarn::rendus {

Resultat<std::string> dessiner_svg_envoye(std::string_view octets, int cote, const RenduSvg& rendu,
                                          const DemandeurDessin& demandeur) {
  if (octets.size() > SVG_ENVOYE_MAX)
    return Echec(Erreur::refuse("Cette image est trop lourde. Choisis-en une plus petite."));
  if (reconnaitre_image(octets) != GenreImage::Svg) return Echec(Erreur::refuse("Ce fichier n'est pas une image SVG."));
  if (const auto propre = assainir_svg_motive(octets); !propre)
    return Echec(Erreur::refuse(std::string(phrase_refus_svg(propre.error()))));
  // Out-of-range sides are adjusted, not refused: 4 becomes 16 and 9999 becomes 512.
  const int c = std::clamp(cote, 16, COTE_EMBLEME_MAX);
  return rendu.dessiner(octets, TailleRendu{c, c}, demandeur);
}

}  // namespace zarn::rendus
