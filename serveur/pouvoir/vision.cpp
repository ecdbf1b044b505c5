/*
 * Stores a manga's vision as one JSON value, inserted the first time and replaced on later writes.
 * Both functions first check that the manga exists; the saving one also compares versions, then
 * delegates the write and reloads the state.
 */
#include "serveur/pouvoir/vision.hpp"

#include "noyau/base/base.hpp"
#include "noyau/base/lectures.hpp"
#include "serveur/communs/version_lue.hpp"
#include "serveur/pouvoir/chargement.hpp"
#include "serveur/pouvoir/systemes.hpp"
#include "types/casse.hpp"

namespace zarn {

namespace {

constexpr const char* SQL_VISION =
    "INSERT INTO pouvoir_vision (manga_id, donnees) VALUES (?1, ?2)\n"
    "ON CONFLICT (manga_id) DO UPDATE SET donnees = excluded.donnees";

}  // namespace

Resultat<void> poser_vision(Connexion& c, std::int64_t manga_id, const Vision& vision) {
  TRY(lire_manga(c, manga_id));
  Vision propre = vision;
  for (auto* texte : {&propre.role, &propre.theme, &propre.ton}) *texte = nettoyer_champ(*texte, TEXTE_POUVOIR_MAX);
  auto& st = c.preparer(SQL_VISION);
  st.bind(1, manga_id);
  st.bind(2, ecrire_vision_json(propre));
  st.exec();
  return {};
}

Resultat<EtatPouvoir> enregistrer_vision(Connexion& c, std::int64_t manga_id, const Vision& vision,
                                         const std::optional<std::string>& version) {
  TRY(lire_manga(c, manga_id));
  PointDeReprise reprise(c);
  // The comparison reads the stored vision inside the same savepoint as the write, and a mismatch
  // returns before anything is written. Without a version, the write goes ahead unconditionally.
  if (version) TRY(verifier_version_de(version, TRY(lire_vision(c, manga_id))));
  TRY(poser_vision(c, manga_id, vision));
  reprise.valider();
  return charger_etat_pouvoir(c, manga_id);
}

}  // namespace zarn
