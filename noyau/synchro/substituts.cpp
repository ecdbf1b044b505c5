/*
 * Ties each table's picture to the columns that describe it, and strips them all from an outgoing
 * row whose picture still equals the empty drawing. The list from colonnes_substituees feeds
 * retirer_substitut, which takes the picture's name from its front and, on a match, erases every
 * name listed.
 */
#include "noyau/synchro/substituts.hpp"

#include <array>

#include "noyau/secret.hpp"
#include "noyau/synchro/ecriture_ligne.hpp"
#include "types/image_svg.hpp"

namespace zarn::synchro {

namespace {

constexpr std::array<std::string_view, 3> LORE_IMAGE{"genre_image", "largeur", "hauteur"};
constexpr std::array<std::string_view, 1> CARTE{"genre_image"};
constexpr std::array<std::string_view, 1> POUVOIR{"image_type"};

// The stand-in as a row read to be sent carries it: as stored, or as the cleaner writes it.
bool est_substitut(const json::Json& valeur) {
  // Both texts are built once, at the first call; if the cleaner gives no result, nettoyee equals
  // brute.
  static const std::string brute = base64_standard(IMAGE_VIDE);
  static const std::string nettoyee = base64_standard(assainir_svg(IMAGE_VIDE).value_or(std::string(IMAGE_VIDE)));
  if (!valeur.is_object()) return false;
  const auto b64 = valeur.find("b64");
  return b64 != valeur.end() && b64->is_string() &&
         (b64->get_ref<const std::string&>() == brute || b64->get_ref<const std::string&>() == nettoyee);
}

}  // namespace

std::span<const std::string_view> colonnes_de_l_image(std::string_view table) {
  if (table == "lore_image") return LORE_IMAGE;
  if (table == "carte") return CARTE;
  if (table == "pouvoir_fiche" || table == "pouvoir_rubrique") return POUVOIR;
  // Other tables get an empty span, so colonnes_substituees returns the picture's name alone.
  return {};
}

std::vector<std::string> colonnes_substituees(std::string_view table, const std::string& image) {
  std::vector<std::string> colonnes{image};
  for (const auto c : colonnes_de_l_image(table)) colonnes.emplace_back(c);
  return colonnes;
}

bool retirer_substitut(ColonnesChangement& colonnes, const std::vector<std::string>& substituees) {
  // Must come first: front() on an empty vector is undefined.
  if (substituees.empty()) return false;
  const auto image = colonnes.find(substituees.front());
  if (image == colonnes.end() || !est_substitut(image->second)) return false;
  for (const auto& c : substituees) colonnes.erase(c);
  return true;
}

}  // namespace zarn::synchro
