// Revelations and reversals, weighted and optionally placed on a chapter.
#include <algorithm>

#include "noyau/base/base.hpp"
#include "noyau/base/lectures.hpp"
#include "serveur/atelier_structure/ecritures.hpp"
#include "types/casse.hpp"

namespace zarn {

namespace {

constexpr std::size_t LONGUEUR_TEXTE = 4000;

constexpr const char* SQL_CHANGER =
    "UPDATE atelier_revelation SET texte = ?3, genre = ?4, chapitre_id = ?5, force = ?6\n"
    "WHERE id = ?1 AND manga_id = ?2";
constexpr const char* SQL_AJOUTER =
    "INSERT INTO atelier_revelation (manga_id, rang, texte, genre, chapitre_id, force)\n"
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6)";

}  // namespace

Resultat<EtatTovik> enregistrer_revelation(Connexion& c, std::int64_t manga_id, const Revelation& r) {
  TRY(lire_manga(c, manga_id));
  // A save over a record read before is checked and made in one write.
  PointDeReprise lue(c);
  TRY(verifier_version_tovik(c, manga_id, r));
  const std::string texte = nettoyer_champ(r.texte, LONGUEUR_TEXTE);
  if (texte.empty()) return Echec(Erreur::refuse(std::string(PHRASE_REVELATION_VIDE)));
  TRY(verifier_chapitre_du_manga(c, manga_id, r.chapitre_id));
  const std::string genre(cle(r.genre));
  const std::int64_t force = std::clamp<std::int64_t>(r.force, 1, 3);

  // An update names the item and the manga where a creation gives the manga and the new rang.
  if (r.id != 0) TRY(verifier_element_atelier(c, TableAtelier::Revelation, manga_id, r.id));
  const std::int64_t rang = r.id != 0 ? 0 : TRY(rang_suivant_atelier(c, TableAtelier::Revelation, manga_id));
  auto& st = c.preparer(r.id != 0 ? SQL_CHANGER : SQL_AJOUTER);
  st.bind(1, r.id != 0 ? r.id : manga_id);
  st.bind(2, r.id != 0 ? manga_id : rang);
  st.bind(3, texte);
  st.bind(4, genre);
  lier(st, 5, r.chapitre_id);
  st.bind(6, force);
  st.exec();
  lue.valider();
  return charger_atelier_tovik(c, manga_id);
}

}  // namespace zarn
