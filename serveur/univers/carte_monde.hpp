#pragma once
// What the universe does to its map and its pictures: the proposal decision and the style
// choice (both through the checked save), and importing, reading and removing pictures. A
// stored map that does not read is never rewritten here: only the author's own save replaces it.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "noyau/base/base.hpp"
#include "noyau/base/connexion.hpp"
#include "serveur/plateforme/rendu_svg.hpp"
#include "serveur/univers/univers.hpp"

namespace zarn::univers {

// Exactly "oui" accepts; any other text refuses. Introuvable past the end of the list.
Resultat<Univers> decider_proposition_carte(Connexion& c, std::int64_t manga_id, std::uint64_t rang,
                                            std::string_view decision);

// Shows that styled copy of the map's picture, or none; an id that is not a copy of the map's
// current picture is stored as none.
Resultat<Univers> choisir_style_carte(Connexion& c, std::int64_t manga_id, std::optional<std::int64_t> style);

// The query of an import or of a styled copy.
struct EnvoiImage {
  std::string nom;
  double largeur = 0;
  double hauteur = 0;
  std::string origine;
  std::string style;
};

inline constexpr std::size_t TAILLE_MAX_IMAGE = 40u * 1024u * 1024u;

// A picture ready to be stored: its kind read from its bytes, an SVG cleaned and drawn once by
// the bounded renderer at the size the map shows it (the drawing is kept for the screens). The
// checks and the work that take time, done without the lock. Refused in the import's order: the
// weight, the kind, the size, then an SVG that the cleaner refuses or that cannot be drawn
// (DessinInterrompu: not drawn this time, to send again; it stops once `demandeur` has gone).
struct ImagePreparee {
  std::string genre;
  std::string octets;  // as stored: an SVG as the cleaner wrote it, other pictures as sent
};
Resultat<ImagePreparee> preparer_image_lore(const EnvoiImage& envoi, std::string_view octets, const RenduSvg& rendu,
                                            const DemandeurDessin& demandeur = {});

// Stores the prepared picture and makes it the map's, the map rescaled to its size, in one
// transaction.
Resultat<Univers> importer_image_lore(Connexion& c, std::int64_t manga_id, const EnvoiImage& envoi,
                                      const ImagePreparee& image);

// A stored picture as a read finds it: an SVG goes through RenduSvg::propre before it is served
// (as stored when it is known clean, else cleaned then).
struct OctetsImageLore {
  std::string genre_image;
  std::string octets;
  double largeur = 0;
  double hauteur = 0;
};
Resultat<OctetsImageLore> lire_octets_image_lore(Connexion& c, std::int64_t manga_id, std::int64_t image_id);

// The frame of a drawing from the picture's size (largeur, hauteur); an error refuses the ask.
using CadreImage = std::function<Resultat<CadreDessin>(double, double)>;

// The stored picture as the screens draw it: PNG, JPEG and WebP as stored (whole only), an SVG as
// its drawing by the bounded renderer in the frame `cadre` gives. NonDessinee when it cannot be
// drawn, DessinInterrompu when it was not this time. The lock is held only to read: a drawing may
// take seconds. A drawing kept costs no read of the picture's bytes (empreintes_images.hpp).
Resultat<std::string> dessin_image_lore(const BasePartagee& base, std::int64_t manga_id, std::int64_t image_id,
                                        const CadreImage& cadre, const RenduSvg& rendu,
                                        const DemandeurDessin& demandeur = {});

// Deletes the picture (and its copies) and clears the map's references to it.
Resultat<Univers> retirer_image_lore(Connexion& c, std::int64_t manga_id, std::int64_t image_id);

}  // namespace zarn::univers
