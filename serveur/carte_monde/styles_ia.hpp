#pragma once
// Drawing the world map again with a free image model of the author's marketplace account:
// which models can draw (the public catalogue, read without a key), and the redraw itself,
// which sends the author's key in the Authorization header only.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "noyau/base/base.hpp"
#include "serveur/carte_monde/images.hpp"
#include "serveur/ia/etat_mon_ia.hpp"
#include "serveur/ia/modeles.hpp"

namespace zarn::carte_monde {

// Limits of the two outside exchanges; tests shorten the time-out.
struct ReglagesStylesIa {
  std::chrono::milliseconds delai_dessin{std::chrono::seconds(180)};
  // The base64 of a 40 MiB picture is 53.3 MiB; anything much larger is no answer of ours.
  std::size_t taille_max_dessin = 60u * 1024u * 1024u;
  std::size_t taille_max_catalogue = 16u * 1024u * 1024u;
};

struct ModeleImage {
  ModeleIa modele;
  std::int64_t created = 0;  // for the order only
};

// The free models of the catalogue's `data` that output images, in catalogue order.
std::vector<ModeleImage> lire_modeles_images(const json::Json& data);

struct EtatStylesIa {
  bool connecte = false;
  std::optional<std::string> modele;
  std::optional<std::string> modele_image;
  bool sait_images = false;
  std::vector<ModeleIa> modeles_images;  // at most 8, newest first
  std::optional<std::string> erreur;     // "hors_ligne" or "serveur"
};

// {"connecte","modele","modele_image","sait_images","modeles_images","erreur"}
void champs_json(EcrivainJson& ecr, const EtatStylesIa& e);

// Never fails: a catalogue that does not read is told through `erreur`. No lock is held while
// the catalogue is asked.
EtatStylesIa choisir_modele_image(const EtatMonIa& mon_ia, const ReglagesStylesIa& reglages = {});

// The redraw route's body limit: a 40 MiB picture and one KiB more.
inline constexpr std::size_t LIMITE_DESSIN = 40u * 1024u * 1024u + 1024u;

// The redraw of a map picture (PNG or JPEG bytes) in the given style, stored as an `ia` copy
// of the source picture `image_id` with that picture's size. Two short database steps; the
// outside request runs with no lock held.
Resultat<ImageLore> dessiner_carte(const BasePartagee& base, const EtatMonIa& mon_ia, std::int64_t manga_id,
                                   std::int64_t image_id, std::string_view consigne, std::string_view octets,
                                   const ReglagesStylesIa& reglages = {});

}  // namespace zarn::carte_monde
