#include "serveur/scenes/texte.hpp"

#include "noyau/base/base.hpp"
#include "noyau/empreinte.hpp"
#include "types/jour.hpp"
#include "types/mots.hpp"
#include "types/texte.hpp"

namespace zarn {

namespace {

constexpr const char* SQL_TEXTE = "UPDATE scene SET texte = ?3 WHERE manga_id = ?1 AND id = ?2";
constexpr const char* SQL_AJOUTER_JOUR =
    "INSERT INTO ecriture_jour (manga_id, jour, mots) VALUES (?1, ?2, ?3)\n"
    "ON CONFLICT (manga_id, jour) DO UPDATE SET mots = mots + excluded.mots";

}  // namespace

std::string version_texte_scene(std::string_view texte) { return empreinte_hex(texte); }

Resultat<TexteEcrit> changer_texte_scene(Connexion& c, std::int64_t manga_id, std::int64_t scene_id,
                                         const TexteScene& corps) {
  if (!jour_depuis_date(corps.jour)) return Echec(Erreur::refuse(std::string(PHRASE_JOUR)));
  const std::string cle = cle_jour(corps.jour);

  // The text and the day's gain go together: a failed tally must not leave the text saved
  // with its words never counted. The stored text is read inside the same write, so that no
  // other writer (a sync on its own connection) comes between the version check and the save.
  PointDeReprise reprise(c);
  Scene avant = TRY(lire_scene(c, manga_id, scene_id));
  if (corps.version && *corps.version != version_texte_scene(avant.texte))
    return TexteEcrit{.scene = std::move(avant), .remplace = false};

  const std::string_view texte = premiers_caracteres(corps.texte, LONGUEUR_TEXTE_SCENE);
  const std::uint64_t mots = compter_mots(texte);
  auto& st = c.preparer(SQL_TEXTE);
  st.bind(1, manga_id);
  st.bind(2, scene_id);
  st.bind(3, std::string(texte));
  st.exec();
  if (mots > avant.mots) {
    auto& jour = c.preparer(SQL_AJOUTER_JOUR);
    jour.bind(1, manga_id);
    jour.bind(2, cle);
    jour.bind(3, static_cast<std::int64_t>(mots - avant.mots));
    jour.exec();
  }
  reprise.valider();
  return TexteEcrit{.scene = TRY(lire_scene(c, manga_id, scene_id))};
}

}  // namespace zarn
