/*
 * Reads and adds the world pictures of a manga, kept as rows of `lore_image`. A row without
 * `parent_id` is a source picture, and one with it is a styled copy of that source. Adding a copy
 * checks the parent, then the bytes and dimensions, inserts the row, and finds it again through
 * the ordinary listing, so the caller gets the same fields a later listing would give.
 */
#include "serveur/carte_monde/images.hpp"

#include <cmath>

#include "noyau/base/ligne.hpp"
#include "types/casse.hpp"
#include "types/image.hpp"

namespace zarn::carte_monde {

namespace {

constexpr std::size_t STYLE_MAX = 600;

// Both bounds are included: 1 and 40000 pass, while 0.5, infinity and NaN do not.
bool taille_lisible(double v) { return std::isfinite(v) && v >= 1 && v <= 40000; }

}  // namespace

void champs_json(EcrivainJson& e, const ImageLore& i) {
  e("id", i.id);
  e("nom", i.nom);
  e("genre_image", i.genre_image);
  e("largeur", i.largeur);
  e("hauteur", i.hauteur);
  e("origine", i.origine);
  e("style", i.style);
  e("parent_id", i.parent_id);
}

std::optional<std::string_view> genre_d_image(std::string_view o) {
  // An upload must carry PNG's whole signature, not only the start every stored picture has.
  if (o.starts_with(std::string_view("\x89PNG", 4)) && !o.starts_with(std::string_view("\x89PNG\r\n\x1A\n", 8)))
    return std::nullopt;
  const auto genre = reconnaitre_image(o);
  if (!genre) return std::nullopt;
  return type_media_image(*genre);
}

// A picture that belongs to another manga answers `Absente`, just like an id that does not exist.
Resultat<Parente> parent_de_image(Connexion& c, std::int64_t manga_id, std::int64_t image_id) {
  auto& st = c.preparer("SELECT parent_id FROM lore_image WHERE id = ?1 AND manga_id = ?2");
  const RemiseAZero raz(st);
  st.bind(1, image_id);
  st.bind(2, manga_id);
  if (!st.executeStep()) return Parente::Absente;
  // Only a null `parent_id` makes a source.
  return TRY(lire_ligne_seule<EntierNul>(st)) ? Parente::Copie : Parente::Source;
}

Resultat<std::vector<ImageLore>> lire_images_lore(Connexion& c, std::int64_t manga_id) {
  auto& st = c.preparer(
      "SELECT id, nom, genre_image, largeur, hauteur, origine, style, parent_id "
      "FROM lore_image WHERE manga_id = ?1 ORDER BY id");
  const RemiseAZero raz(st);
  st.bind(1, manga_id);
  std::vector<ImageLore> images;
  while (st.executeStep()) {
    ImageLore i;
    // The tied fields, the template types and the SELECT's columns go by position: change all
    // three together.
    std::tie(i.id, i.nom, i.genre_image, i.largeur, i.hauteur, i.origine, i.style, i.parent_id) = TRY(
        (lire_ligne<std::int64_t, std::string, std::string, double, double, std::string, std::string, EntierNul>(st)));
    images.push_back(std::move(i));
  }
  return images;
}

Resultat<ImageLore> ajouter_style_image(Connexion& c, std::int64_t manga_id, std::int64_t parent_id,
                                        std::string_view origine, std::string_view style, double largeur,
                                        double hauteur, std::string_view octets) {
  // Copies hang only from sources, so the tree stays one level deep.
  if (TRY(parent_de_image(c, manga_id, parent_id)) != Parente::Source) return Echec(Erreur::introuvable());
  if (octets.size() > TAILLE_MAX_STYLE) return Echec(Erreur::refuse("Ce style est trop lourd."));
  const auto genre = genre_d_image(octets);
  // SVG is refused here even when it is recognised as a picture.
  if (!genre || *genre == "image/svg+xml") return Echec(Erreur::refuse("Ce style n'est pas une image."));
  if (!taille_lisible(largeur) || !taille_lisible(hauteur))
    return Echec(Erreur::refuse("Cette image a une taille que Zarn ne sait pas lire."));
  // Any origin other than "ia" is stored as "style".
  const std::string_view origine_stockee = origine == "ia" ? "ia" : "style";

  // This statement is local, so its binding to the caller's bytes ends with the function.
  SQLite::Statement st(c,
                       "INSERT INTO lore_image (manga_id, nom, genre_image, largeur, hauteur, origine, style, "
                       "parent_id, image) VALUES (?1, '', ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
  st.bind(1, manga_id);
  st.bind(2, std::string(*genre));
  st.bind(3, largeur);
  st.bind(4, hauteur);
  st.bind(5, std::string(origine_stockee));
  st.bind(6, nettoyer_champ(style, STYLE_MAX));
  st.bind(7, parent_id);
  // Up to 40 MiB: bound in place, never copied.
  st.bindNoCopy(8, static_cast<const void*>(octets.data()), static_cast<int>(octets.size()));
  st.exec();
  // Read before anything else is inserted on this connection, which would change the value.
  const auto id = c.getLastInsertRowid();

  for (auto& i : TRY(lire_images_lore(c, manga_id)))
    if (i.id == id) return std::move(i);
  return Echec(Erreur::introuvable());
}

}  // namespace zarn::carte_monde
