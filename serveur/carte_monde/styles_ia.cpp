/*
 * Works out which free image models the author can draw with. choisir_modele_image notes whether a
 * key is stored, copies the saved choices under the lock, then asks for the catalogue, filters it,
 * orders it by date and cuts it before settling the model in use. A catalogue that fails leaves an
 * empty offer and an error code, and the saved choice is still reported. champs_json writes the
 * result out for the route.
 */
#include "serveur/carte_monde/styles_ia.hpp"

#include <algorithm>
#include <limits>

#include "serveur/ia/catalogue.hpp"
#include "types/casse.hpp"
#include "types/texte.hpp"

namespace zarn::carte_monde {

namespace {

using json::Json;

constexpr std::size_t MODELES_MAX = 8;
constexpr std::size_t NOM_MAX = 80;

// The slash is part of the prefix, so an id that merely begins with the same letters falls through
// to "autre".
std::string famille(std::string_view id) {
  constexpr std::pair<std::string_view, std::string_view> prefixes[] = {{"anthropic/", "claude"},
                                                                        {"openai/", "gpt"},
                                                                        {"google/", "gemini"},
                                                                        {"mistralai/", "mistral"},
                                                                        {"moonshotai/", "kimi"}};
  for (const auto& [prefixe, nom] : prefixes)
    if (id.starts_with(prefixe)) return std::string(nom);
  return "autre";
}

bool sort_des_images(const Json& e) {
  const auto pointeur = Json::json_pointer("/architecture/output_modalities");
  // Asked first because `at` throws on a missing path. The value must be an array:
  // ["text","image"] counts, a bare "image" does not.
  if (!e.contains(pointeur)) return false;
  const auto& m = e.at(pointeur);
  return m.is_array() && std::any_of(m.begin(), m.end(), [](const Json& v) { return v.is_string() && v == "image"; });
}

// 0 stands for a date that is missing, not an integer or too large, which places the model after
// the dated ones.
std::int64_t creation(const Json& e) {
  auto it = e.find("created");
  if (it == e.end() || !it->is_number_integer()) return 0;
  // The parser stores non-negative integers as unsigned; a value of 2^63 would turn negative in
  // the cast, so it gives 0.
  if (it->is_number_unsigned())
    return it->get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
               ? 0
               : static_cast<std::int64_t>(it->get<std::uint64_t>());
  return it->get<std::int64_t>();
}

// The catalogue: the models or the code of why it did not read.
tl::expected<std::vector<ModeleImage>, std::string_view> lire_catalogue(const EtatMonIa& mon_ia,
                                                                        const ReglagesStylesIa& reglages) {
  auto corps = lire_catalogue_ia(mon_ia, reglages.taille_max_catalogue);
  if (!corps) return tl::unexpected(corps.error());
  if (!corps->is_object()) return std::vector<ModeleImage>{};
  auto data = corps->find("data");
  // An answer of another shape is an empty offer without an error code; only a failed read carries
  // one.
  if (data == corps->end() || !data->is_array()) return std::vector<ModeleImage>{};
  return lire_modeles_images(*data);
}

}  // namespace

std::vector<ModeleImage> lire_modeles_images(const Json& data) {
  std::vector<ModeleImage> modeles;
  if (!data.is_array()) return modeles;
  // A malformed entry is skipped alone and does not spoil the rest of the list.
  for (const auto& e : data) {
    if (!e.is_object()) continue;
    auto id_it = e.find("id");
    if (id_it == e.end() || !id_it->is_string()) continue;
    const auto& id = id_it->get_ref<const std::string&>();
    if (!identifiant_gratuit(id) || !modele_gratuit(e) || !identifiant_modele_valide(id) || !sort_des_images(e))
      continue;
    auto nom_it = e.find("name");
    // A name that is missing or not a string is replaced by the id.
    const std::string& nom = nom_it != e.end() && nom_it->is_string() ? nom_it->get_ref<const std::string&>() : id;
    modeles.push_back({{id, std::string(premiers_caracteres(nom, NOM_MAX)), famille(id), false, false}, creation(e)});
  }
  return modeles;
}

void champs_json(EcrivainJson& ecr, const EtatStylesIa& e) {
  ecr("connecte", e.connecte);
  ecr("modele", e.modele);
  ecr("modele_image", e.modele_image);
  ecr("sait_images", e.sait_images);
  ecr("modeles_images", e.modeles_images);
  ecr("erreur", e.erreur);
}

EtatStylesIa choisir_modele_image(const EtatMonIa& mon_ia, const ReglagesStylesIa& reglages) {
  EtatStylesIa etat;
  etat.connecte = mon_ia.coffre && mon_ia.coffre->lire_coffre(ENTREE_MON_IA).has_value();
  std::string modele;
  std::optional<std::string> choisi;
  {
    // One hold of the lock for both fields, so that they come from the same state of the settings.
    std::lock_guard<std::mutex> g(mon_ia.verrou);
    modele = modele_a_utiliser(mon_ia.champs.modele);
    // A saved image model whose id is not a free one counts as no choice.
    if (mon_ia.champs.modele_image && identifiant_gratuit(*mon_ia.champs.modele_image))
      choisi = mon_ia.champs.modele_image;
  }

  auto catalogue = lire_catalogue(mon_ia, reglages);
  std::vector<ModeleImage> modeles;
  if (catalogue)
    modeles = std::move(*catalogue);
  else
    etat.erreur = std::string(catalogue.error());
  // Stable, so models with equal dates keep the catalogue's order; done before the cut, which
  // would otherwise drop newer ones.
  std::stable_sort(modeles.begin(), modeles.end(), [](const auto& a, const auto& b) { return a.created > b.created; });
  if (modeles.size() > MODELES_MAX) modeles.resize(MODELES_MAX);
  for (auto& m : modeles) etat.modeles_images.push_back(std::move(m.modele));
  if (!etat.modeles_images.empty()) etat.modeles_images.front().conseille = true;

  auto liste = [&](const std::string& id) {
    return std::any_of(etat.modeles_images.begin(), etat.modeles_images.end(), [&](auto& m) { return m.id == id; });
  };
  // The author's own choice wins even when it is not on offer; the general model serves only if it
  // is listed.
  std::optional<std::string> modele_image = choisi ? choisi : liste(modele) ? std::optional(modele) : std::nullopt;
  // A choice outside the listed models is still shown, but answers false here.
  etat.sait_images = etat.connecte && modele_image && liste(*modele_image);
  if (etat.connecte) {
    etat.modele = modele;
    etat.modele_image = modele_image;
  }
  return etat;
}

}  // namespace zarn::carte_monde
