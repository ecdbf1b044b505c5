#pragma once
// The picture of a power sheet: stored in the sheet's row as the file's bytes with their media
// type, recognised by their first bytes, never decoded or converted.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "noyau/base/connexion.hpp"
#include "types/pouvoir/etat.hpp"

namespace zarn {

inline constexpr std::size_t IMAGE_FICHE_MAX = 8 * 1024 * 1024;

// "image/png", "image/jpeg" or "image/webp" by the first bytes; nothing for anything else.
std::optional<std::string_view> genre_image_fiche(std::string_view octets);

struct ImageFichePouvoir {
  std::string type;
  std::string octets;
};

// Each checks first that the sheet is in one of the manga's systems (Introuvable otherwise).
// Refuse for a picture over 8 MiB, then for bytes that are not PNG, JPEG or WebP.
Resultat<EtatPouvoir> poser_image_fiche(Connexion& c, std::int64_t manga_id, std::int64_t pouvoir_id,
                                        std::string_view octets);
// Introuvable when the sheet has no picture.
Resultat<ImageFichePouvoir> lire_image_fiche(Connexion& c, std::int64_t manga_id, std::int64_t pouvoir_id);
// A sheet without a picture stays as it is.
Resultat<EtatPouvoir> retirer_image_fiche(Connexion& c, std::int64_t manga_id, std::int64_t pouvoir_id);

}  // namespace zarn
