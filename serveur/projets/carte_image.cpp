/*
 * Fetches a stored map picture and its type by map id and manga id together, so a map of another
 * manga gives introuvable, just like an unknown id.
 */
#include "serveur/projets/carte_image.hpp"

#include "noyau/base/ligne.hpp"

namespace zarn {

namespace {

constexpr const char* SQL_IMAGE = "SELECT genre_image, image FROM carte WHERE id = ?1 AND manga_id = ?2";

}  // namespace

Resultat<ImageCarte> lire_image_carte(Connexion& c, std::int64_t manga_id, std::int64_t carte_id) {
  auto& st = c.preparer(SQL_IMAGE);
  const RemiseAZero raz(st);
  st.bind(1, carte_id);
  st.bind(2, manga_id);
  if (!st.executeStep()) return Echec(Erreur::introuvable());
  auto [type, image] = TRY((lire_ligne<std::string, OctetsBlob>(st)));
  ImageCarte i;
  i.type = std::move(type);
  i.octets = std::move(image.octets);
  return i;
}

}  // namespace zarn
