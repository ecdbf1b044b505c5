// Places of the drama: each is one lore sheet of the universe, chosen by the author or found
// (or created) by its name.
#include <array>

#include "noyau/base/base.hpp"
#include "noyau/base/lectures.hpp"
#include "serveur/atelier_structure/ecritures.hpp"
#include "serveur/atelier_structure/fiche_lieu.hpp"
#include "types/casse.hpp"

namespace zarn {

namespace {

constexpr std::size_t LONGUEUR_TEXTE = 4000;
constexpr std::array<std::string_view, 5> ROLES{"arene", "depart", "retour", "liberte", "faiblesse"};

constexpr const char* SQL_CHANGER =
    "UPDATE atelier_lieu SET nom = ?3, role = ?4, reflet = ?5, changement = ?6, lore_id = ?7\n"
    "             WHERE id = ?1 AND manga_id = ?2";
constexpr const char* SQL_AJOUTER =
    "INSERT INTO atelier_lieu (manga_id, rang, nom, role, reflet, changement, lore_id)\n"
    "             VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)";

// A role word outside the list is no error: the place simply has no role.
std::string role_du_lieu(std::string_view role) {
  for (auto r : ROLES)
    if (r == role) return std::string(r);
  return {};
}

}  // namespace

Resultat<EtatTovik> enregistrer_lieu(Connexion& c, std::int64_t manga_id, const LieuDrame& lieu) {
  TRY(lire_manga(c, manga_id));
  // A save over a record read before is checked and made in one write.
  PointDeReprise lue(c);
  TRY(verifier_version_tovik(c, manga_id, lieu));
  const std::string nom = TRY(nom_requis(lieu.nom, PHRASE_NOM_LIEU));
  const std::string role = role_du_lieu(lieu.role);
  if (lieu.lore_id) TRY(verifier_element_atelier(c, TableAtelier::LoreFiche, manga_id, *lieu.lore_id));
  const std::string reflet = nettoyer_champ(lieu.reflet, LONGUEUR_TEXTE);
  const std::string changement = nettoyer_champ(lieu.changement, LONGUEUR_TEXTE);
  // The place is checked before its sheet is looked for: a refused save leaves no new sheet in
  // the universe, and the sheet and the place are written together or not at all.
  if (lieu.id != 0) TRY(verifier_element_atelier(c, TableAtelier::Lieu, manga_id, lieu.id));

  PointDeReprise reprise(c);
  const std::int64_t lore_id = lieu.lore_id ? *lieu.lore_id : TRY(trouver_ou_creer_fiche_lieu(c, manga_id, nom));
  const std::int64_t rang = lieu.id != 0 ? 0 : TRY(rang_suivant_atelier(c, TableAtelier::Lieu, manga_id));
  // An update names the item and the manga where a creation gives the manga and the new rang.
  auto& st = c.preparer(lieu.id != 0 ? SQL_CHANGER : SQL_AJOUTER);
  st.bind(1, lieu.id != 0 ? lieu.id : manga_id);
  st.bind(2, lieu.id != 0 ? manga_id : rang);
  st.bind(3, nom);
  st.bind(4, role);
  st.bind(5, reflet);
  st.bind(6, changement);
  st.bind(7, lore_id);
  st.exec();
  reprise.valider();
  lue.valider();
  return charger_atelier_tovik(c, manga_id);
}

}  // namespace zarn
