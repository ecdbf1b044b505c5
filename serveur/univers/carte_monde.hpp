#pragma once
// What the universe does to its map and its pictures: the proposal decision and the style
// choice (both through the checked save), and importing, reading and removing pictures. A
// stored map that does not read is never rewritten here: only the author's own save replaces it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "noyau/base/connexion.hpp"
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

// Stores the picture and makes it the map's, the map rescaled to its size, in one transaction.
Resultat<Univers> importer_image_lore(Connexion& c, std::int64_t manga_id, const EnvoiImage& envoi,
                                      std::string_view octets);

// A stored picture as a read finds it. Every way in cleans an SVG, and the start cleans once what
// an older version stored: the bytes are served as they are, never cleaned again (a 40 MiB
// picture takes seconds), unless the stored pictures' cleaning cannot vouch for this one.
struct OctetsImageLore {
  std::string genre_image;
  std::string octets;
  bool a_nettoyer = false;  // an SVG to pass through octets_a_montrer before it is served
};
Resultat<OctetsImageLore> lire_octets_image_lore(Connexion& c, std::int64_t manga_id, std::int64_t image_id);
// An SVG as the cleaner writes it, or the empty drawing for one the cleaner refuses, which the page
// must never draw; other bytes as they are. Worked out without the lock.
std::string octets_a_montrer(std::string octets);

// Deletes the picture (and its copies) and clears the map's references to it.
Resultat<Univers> retirer_image_lore(Connexion& c, std::int64_t manga_id, std::int64_t image_id);

}  // namespace zarn::univers
