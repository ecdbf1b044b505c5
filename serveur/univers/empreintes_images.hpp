#pragma once
// The drawing's key of a stored picture kept with its row: the digest of an SVG's bytes, by which
// its drawings are kept (RenduSvg), so that showing a drawn picture reads neither its bytes nor
// hashes them again. Kept on the connection (a table and triggers of its temporary schema), not in
// the file: the schema, the project files, the synced rows and what an older version opens stay
// as they are. The connection's own writes to a row forget its key (triggers), another
// connection's commit (a sync cycle, another program) forgets them all (the file's data version);
// a start learns each key again once, at the first drawing asked.
#include <cstdint>
#include <optional>
#include <string>

#include "noyau/base/connexion.hpp"
#include "noyau/erreur.hpp"

namespace zarn::univers {

// The state of the connection when a row was read: a key worked out from those bytes is kept only
// if nothing was written since.
struct MarqueLecture {
  std::int64_t version = 0;
  std::int64_t changements = 0;
  bool operator==(const MarqueLecture&) const = default;
};

// A stored picture as a drawing starts from it: its size, and the key of its bytes when the
// connection keeps one (an SVG's), else its bytes.
struct ImageADessiner {
  double largeur = 0;
  double hauteur = 0;
  std::optional<std::string> empreinte;
  std::string octets;  // without a key: as stored
  MarqueLecture marque;
};
Resultat<ImageADessiner> lire_image_a_dessiner(Connexion& c, std::int64_t manga_id, std::int64_t image_id);

// Keeps `empreinte`, worked out from the bytes read under `marque`, unless the connection wrote or
// learnt of a commit since.
Resultat<void> garder_empreinte_image(Connexion& c, std::int64_t image_id, const MarqueLecture& marque,
                                      const std::string& empreinte);

// The bytes of a picture whose key was read before: `sures` when they are still the bytes of that
// key, else the caller checks them (the row may have changed since).
struct OctetsAVerifier {
  std::string octets;
  bool sures = false;
};
Resultat<OctetsAVerifier> octets_de_l_empreinte(Connexion& c, std::int64_t manga_id, std::int64_t image_id,
                                                const std::string& empreinte);

}  // namespace zarn::univers
