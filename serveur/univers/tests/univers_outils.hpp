#pragma once
// Fixture of the universe tests: a real database with one manga, raw rows for what the
// operations cannot write (legacy answers, odd colours and kinds), and the world as the GET
// route answers it.
#include <cstdint>
#include <string>

#include "serveur/personnages/tests/histoire_outils.hpp"
#include "serveur/univers/chargement.hpp"
#include "types/json.hpp"

namespace zarn::test {

struct BaseUnivers : BaseHistoire {
  std::int64_t m = manga("Les Marées");

  std::int64_t lore(const std::string& nom, const std::string& genre = "lieu", const std::string& reponses = "[]",
                    std::int64_t couleur = 0, std::int64_t manga_id = 0) const {
    return inserer(
        "INSERT INTO lore_fiche (manga_id, genre, nom, reponses, couleur) VALUES (?1, ?2, ?3, ?4, CAST(?5 AS INTEGER))",
        {n(manga_id ? manga_id : m), genre, nom, reponses, n(couleur)});
  }
  std::int64_t lien_lore(std::int64_t de, std::int64_t vers, const std::string& nature) const {
    return inserer("INSERT INTO lore_lien (de, vers, nature) VALUES (?1, ?2, ?3)", {n(de), n(vers), nature});
  }
  std::int64_t image(std::optional<std::int64_t> parent = {}, std::int64_t manga_id = 0) const {
    return inserer(
        "INSERT INTO lore_image (manga_id, genre_image, largeur, hauteur, origine, parent_id, image) "
        "VALUES (?1, 'image/png', 800, 600, ?2, CAST(?3 AS INTEGER), x'89504E470D0A1A0A')",
        {n(manga_id ? manga_id : m), parent ? "style" : "import", n(parent)});
  }
  void carte_stockee(const std::string& donnees) const {
    inserer(
        "INSERT INTO lore_carte (manga_id, donnees) VALUES (?1, ?2) "
        "ON CONFLICT (manga_id) DO UPDATE SET donnees = excluded.donnees",
        {n(m), donnees});
  }
  std::string carte_texte() const {
    return ligne("SELECT donnees FROM lore_carte WHERE manga_id = " + std::to_string(m));
  }

  univers::Univers monde(std::int64_t manga_id = 0) const {
    auto r = faire([&](Connexion& c) { return univers::charger_univers(c, manga_id ? manga_id : m); });
    if (!r) throw std::runtime_error(debug_erreur(r.error()));
    return *r;
  }
  // The world document of the GET route.
  std::string document() const {
    auto r = get("/api/mangas/" + std::to_string(m) + "/univers");
    if (r.statut != 200) throw std::runtime_error("GET univers : " + r.corps);
    return r.corps;
  }
  std::string chemin(const std::string& fin = {}) const {
    return "/api/mangas/" + std::to_string(m) + "/univers" + fin;
  }
  // The map's save as the editor sends it: over the version of the map the world gives now.
  std::string chemin_carte() const {
    return chemin("/carte?version=") + json::lire(document()).value()["carte"]["version"].get<std::string>();
  }
  // A sheet's change as the screen sends it: over the version of the sheet the world gives now
  // (one it does not give: a version that names nothing).
  json::Json avec_version_fiche(std::int64_t id, json::Json corps) const {
    if (!corps.is_object() || corps.contains("version")) return corps;
    corps["version"] = "v";
    const auto monde = json::lire(document()).value();
    for (const auto& f : monde["fiches"])
      if (f["id"] == id) corps["version"] = f["version"];
    return corps;
  }
};

}  // namespace zarn::test
