/*
 * Creates, retitles and moves arcs and chapters for the characters screen. Checks come before the
 * write in each function, so a refusal changes nothing. An unknown id from the path gives
 * Introuvable, while an unknown arc named in the body gives a sentence to show.
 */
#include "serveur/personnages/squelette_ecran.hpp"

#include "noyau/base/lectures.hpp"
#include "serveur/communs/ordre.hpp"
#include "serveur/personnages/creation.hpp"

namespace zarn {

namespace {

constexpr const char* SQL_TITRE_CHAPITRE = "UPDATE chapitre SET titre = ?1 WHERE id = ?2";
// The new rang is one past the highest in the target arc: rangs 1 and 3 give 4, an empty arc gives
// 1. Gaps left by removals therefore cause no duplicate.
constexpr const char* SQL_CHAPITRE_AILLEURS =
    "UPDATE chapitre SET titre = ?1, arc_id = ?2,\n"
    "rang = (SELECT COALESCE(MAX(rang), 0) + 1 FROM chapitre WHERE arc_id = ?2)\n"
    "WHERE id = ?3";
constexpr const char* SQL_TITRE_ARC = "UPDATE arc SET titre = ?1 WHERE id = ?2";

constexpr const char* ARC_HORS_MANGA = "Cet arc n'existe pas dans ce manga.";

Resultat<std::string> titre_entier(const std::string& titre, std::string_view element) {
  return titre_valide(titre, element, std::nullopt);
}

}  // namespace

Resultat<void> creer_chapitre(Connexion& c, std::int64_t manga_id, const NouveauChapitre& n) {
  TRY(lire_manga(c, manga_id));
  if (!TRY(verifier_element_structure(c, manga_id, n.arc_id))) return Echec(Erreur::refuse(ARC_HORS_MANGA));
  const auto titre = TRY(titre_entier(n.titre, CE_CHAPITRE));
  inserer_chapitre_en_fin(c, n.arc_id, titre);
  return {};
}

Resultat<void> changer_chapitre(Connexion& c, std::int64_t manga_id, std::int64_t chapitre_id,
                                const NouveauChapitre& n) {
  const auto position = TRY(position_chapitre(c, manga_id, chapitre_id));
  if (!position) return Echec(Erreur::introuvable());
  const auto titre = TRY(titre_entier(n.titre, CE_CHAPITRE));
  // Within the same arc only the title is written. The other statement would count the chapter's
  // own arc and send chapter 1 of 3 to rang 4.
  if (n.arc_id == position->arc_id) {
    auto& st = c.preparer(SQL_TITRE_CHAPITRE);
    st.bind(1, titre);
    st.bind(2, chapitre_id);
    st.exec();
    return {};
  }
  // Only a different arc needs this check, as position_chapitre already found the present one in
  // the manga.
  if (!TRY(verifier_element_structure(c, manga_id, n.arc_id))) return Echec(Erreur::refuse(ARC_HORS_MANGA));
  auto& st = c.preparer(SQL_CHAPITRE_AILLEURS);
  st.bind(1, titre);
  st.bind(2, n.arc_id);
  st.bind(3, chapitre_id);
  st.exec();
  return {};
}

Resultat<void> creer_arc(Connexion& c, std::int64_t manga_id, const NouvelArc& n) {
  TRY(lire_manga(c, manga_id));
  const auto titre = TRY(titre_entier(n.titre, CET_ARC));
  TRY(inserer_arc_en_haut(c, manga_id, titre));
  return {};
}

Resultat<void> retitrer_arc(Connexion& c, std::int64_t manga_id, std::int64_t arc_id, const NouvelArc& n) {
  if (!TRY(verifier_element_structure(c, manga_id, arc_id))) return Echec(Erreur::introuvable());
  const auto titre = TRY(titre_entier(n.titre, CET_ARC));
  auto& st = c.preparer(SQL_TITRE_ARC);
  st.bind(1, titre);
  st.bind(2, arc_id);
  st.exec();
  return {};
}

}  // namespace zarn
