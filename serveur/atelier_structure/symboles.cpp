// Symbols and the scenes where they come back.
#include "noyau/base/base.hpp"
#include "noyau/base/lectures.hpp"
#include "serveur/atelier_structure/ecritures.hpp"
#include "types/casse.hpp"

namespace zarn {

namespace {

constexpr std::size_t LONGUEUR_TEXTE = 4000;

constexpr const char* SQL_CHANGER =
    "UPDATE atelier_symbole SET nom = ?3, debut = ?4, fin = ?5 WHERE id = ?1 AND manga_id = ?2";
constexpr const char* SQL_AJOUTER =
    "INSERT INTO atelier_symbole (manga_id, rang, nom, debut, fin) VALUES (?1, ?2, ?3, ?4, ?5)";
constexpr const char* SQL_EFFACER_APPARITIONS = "DELETE FROM atelier_apparition WHERE symbole_id = ?1";
// An upsert: a scene given twice updates its row in place, where replacing the row would delete
// it and insert it again under a new sync identity.
constexpr const char* SQL_APPARITION =
    "INSERT INTO atelier_apparition (symbole_id, scene_id, sens) VALUES (?1, ?2, ?3)\n"
    "ON CONFLICT (symbole_id, scene_id) DO UPDATE SET sens = excluded.sens";

}  // namespace

Resultat<EtatTovik> enregistrer_symbole(Connexion& c, std::int64_t manga_id, const Symbole& symbole) {
  TRY(lire_manga(c, manga_id));
  // A save over a record read before is checked and made in one write.
  PointDeReprise lue(c);
  TRY(verifier_version_tovik(c, manga_id, symbole));
  const std::string nom = TRY(nom_requis(symbole.nom, PHRASE_NOM_SYMBOLE));
  for (const Apparition& a : symbole.apparitions)
    TRY(verifier_element_atelier(c, TableAtelier::Scene, manga_id, a.scene_id));
  const std::string debut = nettoyer_champ(symbole.debut, LONGUEUR_TEXTE);
  const std::string fin = nettoyer_champ(symbole.fin, LONGUEUR_TEXTE);
  if (symbole.id != 0) TRY(verifier_element_atelier(c, TableAtelier::Symbole, manga_id, symbole.id));

  // The symbol and its whole list of appearances change together: a failure half-way never
  // leaves the symbol without the appearances it had.
  PointDeReprise reprise(c);
  const std::int64_t rang = symbole.id != 0 ? 0 : TRY(rang_suivant_atelier(c, TableAtelier::Symbole, manga_id));
  {
    // An update names the item and the manga where a creation gives the manga and the new rang.
    auto& st = c.preparer(symbole.id != 0 ? SQL_CHANGER : SQL_AJOUTER);
    st.bind(1, symbole.id != 0 ? symbole.id : manga_id);
    st.bind(2, symbole.id != 0 ? manga_id : rang);
    st.bind(3, nom);
    st.bind(4, debut);
    st.bind(5, fin);
    st.exec();
  }
  const std::int64_t id = symbole.id != 0 ? symbole.id : c.getLastInsertRowid();
  {
    auto& st = c.preparer(SQL_EFFACER_APPARITIONS);
    st.bind(1, id);
    st.exec();
  }
  auto& st = c.preparer(SQL_APPARITION);
  for (const Apparition& a : symbole.apparitions) {
    st.bind(1, id);
    st.bind(2, a.scene_id);
    st.bind(3, nettoyer_champ(a.sens, LONGUEUR_TEXTE));
    st.exec();
    st.reset();
  }
  reprise.valider();
  lue.valider();
  return charger_atelier_tovik(c, manga_id);
}

}  // namespace zarn
