#include "serveur/univers/carte_monde.hpp"

#include <cmath>

#include "noyau/base/base.hpp"
#include "noyau/base/lectures.hpp"
#include "noyau/base/ligne.hpp"
#include "noyau/empreinte.hpp"
#include "serveur/carte_monde/images.hpp"
#include "serveur/carte_monde/propositions.hpp"
#include "serveur/carte_monde/stockage.hpp"
#include "serveur/univers/chargement.hpp"
#include "serveur/univers/commun.hpp"
#include "serveur/univers/empreintes_images.hpp"
#include "types/casse.hpp"
#include "types/image.hpp"
#include "types/image_svg.hpp"

namespace zarn::univers {

namespace {

// Below 10 the map, which takes the picture's size, could never be saved again.
bool taille_importable(double v) { return std::isfinite(v) && v >= 10 && v <= 40000; }

}  // namespace

Resultat<Univers> decider_proposition_carte(Connexion& c, std::int64_t manga_id, std::uint64_t rang,
                                            std::string_view decision) {
  TRY(carte_monde::decider_proposition_carte(c, manga_id, rang, decision));
  return charger_univers(c, manga_id);
}

Resultat<Univers> choisir_style_carte(Connexion& c, std::int64_t manga_id, std::optional<std::int64_t> style) {
  if (auto carte = TRY(carte_monde::carte_a_modifier(c, manga_id))) {
    carte->style = style;
    TRY(carte_monde::enregistrer_carte_monde(c, manga_id, std::move(*carte)));
  } else {
    TRY(lire_manga(c, manga_id));
  }
  return charger_univers(c, manga_id);
}

Resultat<ImagePreparee> preparer_image_lore(const EnvoiImage& envoi, std::string_view octets, const RenduSvg& rendu,
                                            const DemandeurDessin& demandeur) {
  if (octets.size() > TAILLE_MAX_IMAGE) return Echec(Erreur::refuse("Cette image est trop lourde (40 Mo au plus)."));
  const auto genre = carte_monde::genre_d_image(octets);
  if (!genre) return Echec(Erreur::refuse("Ce fichier n'est pas une image PNG, JPEG, WebP ou SVG."));
  if (!taille_importable(envoi.largeur) || !taille_importable(envoi.hauteur))
    return Echec(Erreur::refuse("Cette image a une taille que Zarn ne sait pas lire."));
  if (*genre != "image/svg+xml") return ImagePreparee{std::string(*genre), std::string(octets)};
  // The cleaning costs a few times the picture's weight, and the drawing a child: both wait for
  // the renderer's turn, so that an upload that waits holds only what it sent.
  const auto place = TRY(rendu.prendre_place(demandeur));
  // An SVG is kept as drawing only: opened as a page, it must run nothing and load nothing. The
  // weight is that of what the author sent: the cleaned copy may be a few bytes longer.
  auto svg = assainir_svg_motive(octets);
  if (!svg) return Echec(Erreur::refuse(std::string(phrase_refus_svg(svg.error()))));
  rendu.noter_propre(*svg);
  // Drawn now, whole at the working size: refused when the picture cannot be, kept for the map's
  // screen when it can.
  TRY(rendu.dessiner(*svg, taille_rendu(envoi.largeur, envoi.hauteur, COTE_TRAVAIL), demandeur, &place));
  return ImagePreparee{std::string(*genre), std::move(*svg)};
}

Resultat<Univers> importer_image_lore(Connexion& c, std::int64_t manga_id, const EnvoiImage& envoi,
                                      const ImagePreparee& image) {
  TRY(lire_manga(c, manga_id));
  {
    TransactionEcriture t(c);
    auto& st = c.preparer(
        "INSERT INTO lore_image (manga_id, nom, genre_image, largeur, hauteur, origine, image) "
        "VALUES (?1, ?2, ?3, ?4, ?5, 'import', ?6)");
    st.bind(1, manga_id);
    st.bind(2, nettoyer_champ(envoi.nom, NOM_MAX));
    st.bind(3, image.genre);
    st.bind(4, envoi.largeur);
    st.bind(5, envoi.hauteur);
    // Up to 40 MiB: bound in place, never copied.
    st.bindNoCopy(6, static_cast<const void*>(image.octets.data()), static_cast<int>(image.octets.size()));
    st.exec();
    const auto id = c.getLastInsertRowid();
    if (auto carte = TRY(carte_monde::carte_a_modifier(c, manga_id))) {
      carte_monde::redimensionner_carte(*carte, envoi.largeur, envoi.hauteur);
      carte->image = id;
      carte->style.reset();
      carte->fond.reset();
      TRY(carte_monde::ecrire_carte_monde(c, manga_id, *carte));
    }
    t.valider();
  }
  return charger_univers(c, manga_id);
}

Resultat<OctetsImageLore> lire_octets_image_lore(Connexion& c, std::int64_t manga_id, std::int64_t image_id) {
  auto& st = c.preparer("SELECT genre_image, image, largeur, hauteur FROM lore_image WHERE id = ?1 AND manga_id = ?2");
  const RemiseAZero raz(st);
  st.bind(1, image_id);
  st.bind(2, manga_id);
  if (!st.executeStep()) return Echec(Erreur::introuvable());
  auto [genre, image, largeur, hauteur] = TRY((lire_ligne<std::string, OctetsBlob, double, double>(st)));
  return OctetsImageLore{std::move(genre), std::move(image.octets), largeur, hauteur};
}

Resultat<std::string> dessin_image_lore(const BasePartagee& base, std::int64_t manga_id, std::int64_t image_id,
                                        const CadreImage& cadre_de, const RenduSvg& rendu,
                                        const DemandeurDessin& demandeur) {
  auto image = TRY(avec_base(base, [&](Connexion& c) { return lire_image_a_dessiner(c, manga_id, image_id); }));
  const auto cadre = TRY(cadre_de(image.largeur, image.hauteur));
  if (!image.empreinte) {
    // Told by its bytes, never by the stored type: a row another program wrote may say anything.
    // A raster is shown as it is, whole.
    if (reconnaitre_image(image.octets) != GenreImage::Svg) {
      if (cadre.partie) return Echec(Erreur::refuse("Seule une image SVG se dessine par tuiles."));
      return std::move(image.octets);
    }
    image.empreinte = empreinte_hex(image.octets);
    TRY(avec_base(base,
                  [&](Connexion& c) { return garder_empreinte_image(c, image_id, image.marque, *image.empreinte); }));
  }
  const auto& empreinte = *image.empreinte;
  // The bytes are read again only when the drawing is not kept; they may have changed since.
  return rendu.dessiner_stockee(
      empreinte, cadre,
      [&]() -> Resultat<std::string> {
        if (!image.octets.empty()) return std::move(image.octets);
        auto lus =
            TRY(avec_base(base, [&](Connexion& c) { return octets_de_l_empreinte(c, manga_id, image_id, empreinte); }));
        if (!lus.sures && empreinte_hex(lus.octets) != empreinte)
          return Echec(Erreur::dessin_interrompu("image changée pendant son dessin"));
        return std::move(lus.octets);
      },
      demandeur);
}

Resultat<Univers> retirer_image_lore(Connexion& c, std::int64_t manga_id, std::int64_t image_id) {
  const auto parente = TRY(carte_monde::parent_de_image(c, manga_id, image_id));
  if (parente == carte_monde::Parente::Absente) return Echec(Erreur::introuvable());
  {
    // The picture goes with the map's pointers to it, or neither does.
    PointDeReprise point(c);
    auto& st = c.preparer("DELETE FROM lore_image WHERE id = ?1");
    st.bind(1, image_id);
    st.exec();
    if (auto carte = TRY(carte_monde::carte_a_modifier(c, manga_id))) {
      if (parente == carte_monde::Parente::Source && carte->image == image_id) {
        carte->image.reset();
        carte->style.reset();
      }
      if (carte->style == image_id) carte->style.reset();
      TRY(carte_monde::ecrire_carte_monde(c, manga_id, *carte));
    }
    point.valider();
  }
  return charger_univers(c, manga_id);
}

}  // namespace zarn::univers
