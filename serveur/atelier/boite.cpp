/*
 * Each operation on a stored idea first reads it through lire_idee_boite, so an idea that is
 * unknown, another project's or outside the box's statuses ends as introuvable before any change.
 * A filing is turned into four columns by colonnes_de, which checks its target, and one UPDATE
 * writes them together with the status. The functions ending in _sans_etat only write; their
 * counterparts call them, then render the workshop page.
 */
#include "serveur/atelier/boite.hpp"

#include "noyau/base/lectures.hpp"
#include "noyau/base/ligne.hpp"
#include "serveur/atelier_structure/ecritures.hpp"
#include "types/casse.hpp"

namespace zarn {

namespace {

constexpr std::size_t LONGUEUR_IDEE = 2000;

// A thrown idea is the author's own, so it enters the box already validated; the filing columns
// are left to their defaults.
constexpr const char* SQL_JETER =
    "INSERT INTO idee (manga_id, texte, origine, statut, valide_par_auteur)\n"
    "VALUES (?1, ?2, 'auteur', 'carnet', 1)";
// The writes below that target an idea do not test its status in their own WHERE: this read does
// it for them.
constexpr const char* SQL_IDEE =
    "SELECT texte FROM idee WHERE id = ?1 AND manga_id = ?2\n"
    "AND statut IN ('carnet', 'brouillon', 'canon', 'reserve')";
constexpr const char* SQL_FICHE_UNIVERS = "SELECT 1 FROM fiche WHERE id = ?1 AND manga_id = ?2 AND genre = 'univers'";
// No place sends the idea back into the box; a canon idea stays canon wherever it is filed.
constexpr const char* SQL_RANGER =
    "UPDATE idee SET place = ?3, etape = ?4, fiche_id = ?5, scene_id = ?6,\n"
    "statut = CASE WHEN ?3 = '' THEN 'carnet'\n"
    "WHEN statut = 'canon' THEN 'canon'\n"
    "ELSE 'brouillon' END\n"
    "WHERE id = ?1 AND manga_id = ?2";
// All four filing columns are cleared, so nothing of the old place remains, and a canon idea loses
// that status too.
constexpr const char* SQL_RESERVER =
    "UPDATE idee SET statut = 'reserve', place = '', etape = '', fiche_id = NULL, scene_id = NULL\n"
    "WHERE id = ?1 AND manga_id = ?2";
constexpr const char* SQL_RETIRER = "DELETE FROM idee WHERE id = ?1 AND manga_id = ?2";

// The four columns of a filing, once its target is known to be the project's.
struct Colonnes {
  std::string place;
  std::string etape;
  std::optional<std::int64_t> fiche_id;
  std::optional<std::int64_t> scene_id;
};

// A character's sheet is refused here even when it is the project's, since the genre must be
// 'univers'; characters go through the Personnage case.
Resultat<void> verifier_fiche_univers(Connexion& c, std::int64_t manga_id, std::int64_t fiche_id) {
  if (!ligne_existe(c, SQL_FICHE_UNIVERS, fiche_id, manga_id)) return Echec(Erreur::introuvable());
  return {};
}

// Fills only the column the place needs and leaves the others empty, so a new filing erases the
// former one: moving an idea from sheet 7 to scene 3 gives scene_id 3 and a NULL fiche_id. No
// place gives four empty columns, which SQL_RANGER takes as a return to the box.
Resultat<Colonnes> colonnes_de(Connexion& c, std::int64_t manga_id, const std::optional<PlaceAtelier>& place) {
  if (!place) return Colonnes{};
  Colonnes k{std::string(cle(place->vers)), {}, {}, {}};
  switch (place->vers) {
    case VersPlace::Etape:
      if (!cle_etape_connue(place->etape)) return Echec(Erreur::introuvable());
      k.etape = place->etape;
      break;
    case VersPlace::Personnage:
      // Read only for its check: the name itself is dropped.
      TRY(lire_nom_personnage(c, manga_id, place->cible));
      k.fiche_id = place->cible;
      break;
    case VersPlace::Scene:
      TRY(verifier_element_atelier(c, TableAtelier::Scene, manga_id, place->cible));
      k.scene_id = place->cible;
      break;
    case VersPlace::Fiche:
      TRY(verifier_fiche_univers(c, manga_id, place->cible));
      k.fiche_id = place->cible;
      break;
    // These two have no target, so the key already stored in place is enough.
    case VersPlace::Symbole:
    case VersPlace::Monde: break;
  }
  return k;
}

}  // namespace

Resultat<std::string> lire_idee_boite(Connexion& c, std::int64_t manga_id, std::int64_t idee_id) {
  auto& st = c.preparer(SQL_IDEE);
  const RemiseAZero raz(st);
  st.bind(1, idee_id);
  st.bind(2, manga_id);
  if (!st.executeStep()) return Echec(Erreur::introuvable());
  std::string texte = TRY(lire_ligne_seule<std::string>(st));
  return texte;
}

Resultat<void> jeter_idee_sans_etat(Connexion& c, std::int64_t manga_id, std::string_view texte) {
  TRY(lire_manga(c, manga_id));
  const std::string idee = nettoyer_champ(texte, LONGUEUR_IDEE);
  // Tested on the cleaned text, so an input that cleaning reduces to nothing is refused instead of
  // stored.
  if (idee.empty()) return Echec(Erreur::refuse(std::string(PHRASE_IDEE_VIDE)));
  auto& st = c.preparer(SQL_JETER);
  st.bind(1, manga_id);
  st.bind(2, idee);
  st.exec();
  return {};
}

Resultat<void> ranger_idee_boite_sans_etat(Connexion& c, std::int64_t manga_id, std::int64_t idee_id,
                                           const std::optional<PlaceAtelier>& place) {
  TRY(lire_idee_boite(c, manga_id, idee_id));
  // Checked before the UPDATE, so a refused target leaves the idea where it was. An idea in the
  // reserve comes out of it here: with a place it becomes 'brouillon', without one 'carnet'.
  const Colonnes k = TRY(colonnes_de(c, manga_id, place));
  auto& st = c.preparer(SQL_RANGER);
  st.bind(1, idee_id);
  st.bind(2, manga_id);
  st.bind(3, k.place);
  st.bind(4, k.etape);
  lier(st, 5, k.fiche_id);
  lier(st, 6, k.scene_id);
  st.exec();
  return {};
}

Resultat<void> reserver_idee_boite_sans_etat(Connexion& c, std::int64_t manga_id, std::int64_t idee_id) {
  TRY(lire_idee_boite(c, manga_id, idee_id));
  executer_avec(c, SQL_RESERVER, idee_id, manga_id);
  return {};
}

Resultat<void> retirer_idee_boite_sans_etat(Connexion& c, std::int64_t manga_id, std::int64_t idee_id) {
  // A DELETE that matches no row is not an error for SQLite; without this read, a missing idea
  // would be reported as deleted.
  TRY(lire_idee_boite(c, manga_id, idee_id));
  executer_avec(c, SQL_RETIRER, idee_id, manga_id);
  return {};
}

Resultat<std::string> jeter_idee(Connexion& c, std::int64_t manga_id, std::string_view texte,
                                 const Deversoir& deversoir) {
  TRY(jeter_idee_sans_etat(c, manga_id, texte));
  return page_atelier(c, manga_id, deversoir);
}

Resultat<std::string> ranger_idee_boite(Connexion& c, std::int64_t manga_id, std::int64_t idee_id,
                                        const std::optional<PlaceAtelier>& place, const Deversoir& deversoir) {
  TRY(ranger_idee_boite_sans_etat(c, manga_id, idee_id, place));
  return page_atelier(c, manga_id, deversoir);
}

Resultat<std::string> reserver_idee_boite(Connexion& c, std::int64_t manga_id, std::int64_t idee_id,
                                          const Deversoir& deversoir) {
  TRY(reserver_idee_boite_sans_etat(c, manga_id, idee_id));
  return page_atelier(c, manga_id, deversoir);
}

Resultat<std::string> retirer_idee_boite(Connexion& c, std::int64_t manga_id, std::int64_t idee_id,
                                         const Deversoir& deversoir) {
  TRY(retirer_idee_boite_sans_etat(c, manga_id, idee_id));
  return page_atelier(c, manga_id, deversoir);
}

}  // namespace zarn
