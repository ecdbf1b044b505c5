/*
 * Turns a posted link into a row of lore_lien, or removes one. Reading the body only settles field
 * types; the rules on sheets and years are checked just before the write. Both operations end by
 * reloading the manga's world.
 */
#include "serveur/univers/liens.hpp"

#include "serveur/univers/chargement.hpp"
#include "serveur/univers/commun.hpp"
#include "serveur/univers/fiche.hpp"
#include "types/json_champs.hpp"

namespace zarn::univers {

tl::expected<NouveauLienLore, std::string> lire_nouveau_lien(const json::Json& j) {
  json::Champs ch(j, {"de", "vers", "nature", "debut", "fin"});
  NouveauLienLore l;
  l.de = ch.entier<std::int64_t>("de");
  l.vers = ch.entier<std::int64_t>("vers");
  l.nature = lire_nature_lien(ch.texte("nature"));
  l.debut = ch.entier_optionnel<std::int64_t>("debut");
  l.fin = ch.entier_optionnel<std::int64_t>("fin");
  return nommer_refus(ch.fin(std::move(l)), "NouveauLienLore");
}

Resultat<Univers> lier_fiches_lore(Connexion& c, std::int64_t manga_id, const NouveauLienLore& lien) {
  TRY(genre_de_fiche_lore(c, manga_id, lien.de));
  TRY(genre_de_fiche_lore(c, manga_id, lien.vers));
  if (lien.de == lien.vers) return Echec(Erreur::refuse("Une fiche ne se lie pas à elle-même."));
  // Equal years pass: 300 to 300 is kept, 300 to 250 is refused. A missing year skips the test.
  if (lien.debut && lien.fin && *lien.fin < *lien.debut)
    return Echec(Erreur::refuse("La fin du lien vient avant son début."));
  // Years are overwritten together, not merged with the stored ones.
  auto& st = c.preparer(
      "INSERT INTO lore_lien (de, vers, nature, debut, fin) VALUES (?1, ?2, ?3, ?4, ?5) "
      "ON CONFLICT (de, vers, nature) DO UPDATE SET debut = excluded.debut, fin = excluded.fin");
  st.bind(1, lien.de);
  st.bind(2, lien.vers);
  st.bind(3, std::string(cle(lien.nature)));
  lier(st, 4, lien.debut);
  lier(st, 5, lien.fin);
  st.exec();
  return charger_univers(c, manga_id);
}

// The manga is reached through the `de` sheet alone, which suffices because linking looks up both
// ends under one manga.
Resultat<Univers> retirer_lien_lore(Connexion& c, std::int64_t manga_id, std::int64_t lien_id) {
  return retirer_puis_charger(
      c, "DELETE FROM lore_lien WHERE id = ?1 AND de IN (SELECT id FROM lore_fiche WHERE manga_id = ?2)", lien_id,
      manga_id);
}

}  // namespace zarn::univers
