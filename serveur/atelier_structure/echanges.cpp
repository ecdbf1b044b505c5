// Dialogue exchanges: who speaks to whom, and what is said, wanted, hidden and heard.
#include "noyau/base/base.hpp"
#include "noyau/base/lectures.hpp"
#include "serveur/atelier_structure/ecritures.hpp"
#include "types/casse.hpp"

namespace zarn {

namespace {

constexpr std::size_t LONGUEUR_NOM = 200;
constexpr std::size_t LONGUEUR_TEXTE = 4000;

constexpr const char* SQL_CHANGER =
    "UPDATE atelier_echange SET titre = ?3, scene_id = ?4, dit = ?5, veut = ?6, cache = ?7,\n"
    "entend = ?8\n"
    "WHERE id = ?1 AND manga_id = ?2";
constexpr const char* SQL_AJOUTER =
    "INSERT INTO atelier_echange (manga_id, rang, titre, scene_id, dit, veut, cache, entend)\n"
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)";

}  // namespace

Resultat<std::string> nom_requis(std::string_view texte, std::string_view message) {
  std::string nom = nettoyer_champ(texte, LONGUEUR_NOM);
  if (nom.empty()) return Echec(Erreur::refuse(std::string(message)));
  return nom;
}

Resultat<EtatTovik> enregistrer_echange(Connexion& c, std::int64_t manga_id, const Echange& e) {
  TRY(lire_manga(c, manga_id));
  // A save over a record read before is checked and made in one write.
  PointDeReprise lue(c);
  TRY(verifier_version_tovik(c, manga_id, e));
  const std::string titre = TRY(nom_requis(e.titre, PHRASE_NOM_ECHANGE));
  if (e.scene_id) TRY(verifier_element_atelier(c, TableAtelier::Scene, manga_id, *e.scene_id));
  const std::string dit = nettoyer_champ(e.dit, LONGUEUR_TEXTE);
  const std::string veut = nettoyer_champ(e.veut, LONGUEUR_TEXTE);
  const std::string cache = nettoyer_champ(e.cache, LONGUEUR_TEXTE);
  const std::string entend = nettoyer_champ(e.entend, LONGUEUR_TEXTE);

  // An update names the item and the manga where a creation gives the manga and the new rang.
  if (e.id != 0) TRY(verifier_element_atelier(c, TableAtelier::Echange, manga_id, e.id));
  const std::int64_t rang = e.id != 0 ? 0 : TRY(rang_suivant_atelier(c, TableAtelier::Echange, manga_id));
  auto& st = c.preparer(e.id != 0 ? SQL_CHANGER : SQL_AJOUTER);
  st.bind(1, e.id != 0 ? e.id : manga_id);
  st.bind(2, e.id != 0 ? manga_id : rang);
  st.bind(3, titre);
  lier(st, 4, e.scene_id);
  st.bind(5, dit);
  st.bind(6, veut);
  st.bind(7, cache);
  st.bind(8, entend);
  st.exec();
  lue.valider();
  return charger_atelier_tovik(c, manga_id);
}

}  // namespace zarn
