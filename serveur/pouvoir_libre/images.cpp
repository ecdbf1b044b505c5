#include "serveur/pouvoir_libre/images.hpp"

#include "noyau/base/base.hpp"
#include "noyau/base/ligne.hpp"
#include "serveur/pouvoir/chargement.hpp"
#include "serveur/pouvoir/verifications.hpp"
#include "types/image.hpp"

namespace zarn {

namespace {

constexpr const char* SQL_POSER = "UPDATE pouvoir_fiche SET image = ?1, image_type = ?2 WHERE id = ?3";
constexpr const char* SQL_LIRE = "SELECT image_type, image FROM pouvoir_fiche WHERE id = ?1 AND image IS NOT NULL";
constexpr const char* SQL_RETIRER = "UPDATE pouvoir_fiche SET image = NULL, image_type = '' WHERE id = ?1";

}  // namespace

std::optional<std::string_view> genre_image_fiche(std::string_view o) {
  const auto genre = reconnaitre_image(o);
  if (!genre || *genre == GenreImage::Svg) return std::nullopt;
  return type_media_image(*genre);
}

Resultat<EtatPouvoir> poser_image_fiche(Connexion& c, std::int64_t manga_id, std::int64_t pouvoir_id,
                                        std::string_view octets) {
  TRY(systeme_de(c, manga_id, TableArbre::Fiche, pouvoir_id));
  if (octets.size() > IMAGE_FICHE_MAX) return Echec(Erreur::refuse("Image trop lourde : 8 Mo au plus."));
  const auto type = genre_image_fiche(octets);
  if (!type) return Echec(Erreur::refuse("Ce fichier n'est pas une image PNG, JPEG ou WebP."));
  auto& st = c.preparer(SQL_POSER);
  // The request's body outlives the statement: bound without a copy.
  st.bindNoCopy(1, octets.data(), static_cast<int>(octets.size()));
  st.bind(2, std::string(*type));
  st.bind(3, pouvoir_id);
  st.exec();
  st.clearBindings();
  return charger_etat_pouvoir(c, manga_id);
}

Resultat<ImageFichePouvoir> lire_image_fiche(Connexion& c, std::int64_t manga_id, std::int64_t pouvoir_id) {
  TRY(systeme_de(c, manga_id, TableArbre::Fiche, pouvoir_id));
  auto& st = c.preparer(SQL_LIRE);
  const RemiseAZero raz(st);
  st.bind(1, pouvoir_id);
  if (!st.executeStep()) return Echec(Erreur::introuvable());
  auto [type, octets] = TRY(lire_ligne<std::string, OctetsBlob>(st));
  ImageFichePouvoir image{std::move(type), std::move(octets.octets)};
  return image;
}

Resultat<EtatPouvoir> retirer_image_fiche(Connexion& c, std::int64_t manga_id, std::int64_t pouvoir_id) {
  TRY(systeme_de(c, manga_id, TableArbre::Fiche, pouvoir_id));
  PointDeReprise point(c);
  auto& st = c.preparer(SQL_RETIRER);
  st.bind(1, pouvoir_id);
  st.exec();
  point.valider();
  return charger_etat_pouvoir(c, manga_id);
}

}  // namespace zarn
