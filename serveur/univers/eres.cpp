/*
 * Keeps the eras of a manga's world in lore_ere. A body is read into a NouvelleEre; creating and
 * changing then pass it through valider_ere, whose cleaned name is stored in place of the raw one.
 * Changing and removing name the manga beside the era's id, so an id from another manga matches no
 * row. Each write that succeeds answers the whole world, loaded again after it.
 */
#include "serveur/univers/eres.hpp"

#include "noyau/base/lectures.hpp"
#include "serveur/univers/chargement.hpp"
#include "serveur/univers/commun.hpp"
#include "types/casse.hpp"
#include "types/json_champs.hpp"

namespace zarn::univers {

tl::expected<NouvelleEre, std::string> lire_nouvelle_ere(const json::Json& j) {
  json::Champs ch(j, {"nom", "debut", "fin", "resume"});
  NouvelleEre e;
  e.nom = ch.texte("nom");
  e.debut = ch.entier<std::int64_t>("debut");
  e.fin = ch.entier_optionnel<std::int64_t>("fin");
  e.resume = ch.texte_ou("resume");
  return nommer_refus(ch.fin(std::move(e)), "NouvelleEre");
}

Resultat<std::string> valider_ere(const NouvelleEre& ere) {
  auto nom = nettoyer_champ(ere.nom, NOM_MAX);
  if (nom.empty()) return Echec(Erreur::refuse("Donne un nom à cette ère."));
  // Equal years pass: 1200 to 1200 is accepted, 1200 to 1199 is refused. Without a last year there
  // is nothing to compare.
  if (ere.fin && *ere.fin < ere.debut) return Echec(Erreur::refuse("Une ère ne peut pas finir avant de commencer."));
  return nom;
}

Resultat<Univers> creer_ere(Connexion& c, std::int64_t manga_id, const NouvelleEre& ere) {
  TRY(lire_manga(c, manga_id));
  const auto nom = TRY(valider_ere(ere));
  // Counted before the insert, so the new era is not in the number the colour is drawn from.
  const auto couleur = TRY(couleur_suivante(c, "SELECT COUNT(*) FROM lore_ere WHERE manga_id = ?1", manga_id));
  auto& st =
      c.preparer("INSERT INTO lore_ere (manga_id, nom, debut, fin, couleur, resume) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
  st.bind(1, manga_id);
  st.bind(2, nom);
  st.bind(3, ere.debut);
  lier(st, 4, ere.fin);
  st.bind(5, couleur);
  st.bind(6, nettoyer_champ(ere.resume, TEXTE_MAX));
  st.exec();
  return charger_univers(c, manga_id);
}

Resultat<Univers> changer_ere(Connexion& c, std::int64_t manga_id, std::int64_t ere_id, const NouvelleEre& ere) {
  const auto nom = TRY(valider_ere(ere));
  auto& st =
      c.preparer("UPDATE lore_ere SET nom = ?1, debut = ?2, fin = ?3, resume = ?4 WHERE id = ?5 AND manga_id = ?6");
  st.bind(1, nom);
  st.bind(2, ere.debut);
  lier(st, 3, ere.fin);
  st.bind(4, nettoyer_champ(ere.resume, TEXTE_MAX));
  st.bind(5, ere_id);
  st.bind(6, manga_id);
  // SQLite counts the rows matched, even when the new values equal the old ones, so zero means
  // that no era has this id in this manga.
  if (st.exec() == 0) return Echec(Erreur::introuvable());
  return charger_univers(c, manga_id);
}

Resultat<Univers> retirer_ere(Connexion& c, std::int64_t manga_id, std::int64_t ere_id) {
  return retirer_puis_charger(c, "DELETE FROM lore_ere WHERE id = ?1 AND manga_id = ?2", ere_id, manga_id);
}

}  // namespace zarn::univers
