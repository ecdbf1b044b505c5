/*
 * Replaces or deletes a row of pouvoir_systeme once the system is known to belong to the manga. A
 * save goes through enregistrer_systeme, which compares versions, then poser_systeme, which cleans
 * the record, settles its lore link and writes it. The comparison and the write share one
 * savepoint, and the state is loaded after it is validated.
 */
#include "serveur/pouvoir/systemes.hpp"

#include <algorithm>

#include "noyau/base/base.hpp"
#include "serveur/communs/version_lue.hpp"
#include "serveur/pouvoir/chargement.hpp"
#include "serveur/pouvoir/verifications.hpp"
#include "types/casse.hpp"

namespace zarn {

namespace {

// Neither statement looks at the manga, so verifier_systeme has to succeed before either of them
// runs.
constexpr const char* SQL_RETIRER = "DELETE FROM pouvoir_systeme WHERE id = ?1";
constexpr const char* SQL_ENREGISTRER = "UPDATE pouvoir_systeme SET nom = ?1, donnees = ?2 WHERE id = ?3";

}  // namespace

Resultat<EtatPouvoir> retirer_systeme(Connexion& c, std::int64_t manga_id, std::int64_t systeme_id) {
  TRY(verifier_systeme(c, manga_id, systeme_id));
  auto& st = c.preparer(SQL_RETIRER);
  st.bind(1, systeme_id);
  st.exec();
  return charger_etat_pouvoir(c, manga_id);
}

Resultat<Systeme> nettoyer_systeme(const Systeme& s, std::int64_t systeme_id) {
  // Starts from defaults and copies field by field, so a field added to Systeme is lost at each
  // save until it is copied here too.
  Systeme propre;
  propre.id = systeme_id;
  propre.nom = TRY(nom_requis_pouvoir(s.nom, "ton système"));
  propre.nature = s.nature;
  propre.durete = s.durete;
  propre.schema = s.schema;
  propre.guide_fini = s.guide_fini;
  // Wraps instead of refusing: 5 stays 5, 6 becomes 0 and 7 becomes 1.
  propre.couleur = static_cast<std::uint8_t>(s.couleur % 6);
  // The limit counts the tiers kept, not those read: of twelve tiers whose first has a blank name,
  // the second to the eleventh are stored, each one position higher than it was sent.
  for (const auto& p : s.paliers) {
    if (propre.paliers.size() == PALIERS_MAX) break;
    auto nom = nettoyer_champ(p.nom, NOM_POUVOIR_MAX);
    if (nom.empty()) continue;
    propre.paliers.push_back({std::move(nom), nettoyer_champ(p.condition, TEXTE_POUVOIR_MAX)});
  }
  propre.acces = s.acces;
  // Byte order of the keys: appris, contrat, heredite, inne, objet.
  std::stable_sort(propre.acces.begin(), propre.acces.end(), [](Acces a, Acces b) { return cle(a) < cle(b); });
  // std::unique drops only neighbours that are equal, hence the sort before it: inne, appris, inne
  // becomes appris, inne, inne, then appris, inne.
  propre.acces.erase(std::unique(propre.acces.begin(), propre.acces.end()), propre.acces.end());
  // The pairs hold addresses, so the loop writes straight into propre. A text missing from this
  // list would be stored empty.
  for (const auto& [champ, source] : {std::pair{&propre.resume, &s.resume},
                                      {&propre.source, &s.source},
                                      {&propre.canal, &s.canal},
                                      {&propre.effet, &s.effet},
                                      {&propre.cout, &s.cout},
                                      {&propre.limites, &s.limites},
                                      {&propre.contre, &s.contre},
                                      {&propre.progression, &s.progression},
                                      {&propre.impact, &s.impact}})
    *champ = nettoyer_champ(*source, TEXTE_POUVOIR_MAX);
  propre.embleme = nettoyer_embleme(s.embleme);
  propre.lore_id = s.lore_id;
  return propre;
}

Resultat<void> poser_systeme(Connexion& c, std::int64_t manga_id, std::int64_t systeme_id, const Systeme& systeme) {
  TRY(verifier_systeme(c, manga_id, systeme_id));
  auto propre = TRY(nettoyer_systeme(systeme, systeme_id));
  // The magie sheets are listed only when there is a link to check. An unknown id costs the link,
  // not the save.
  if (propre.lore_id) {
    const auto lore = TRY(lister_lore_magie(c, manga_id));
    const bool connu =
        std::any_of(lore.begin(), lore.end(), [&](const LoreMagie& l) { return l.id == *propre.lore_id; });
    if (!connu) propre.lore_id.reset();
  }
  auto& st = c.preparer(SQL_ENREGISTRER);
  st.bind(1, propre.nom);
  st.bind(2, ecrire_systeme_json(propre));
  st.bind(3, systeme_id);
  st.exec();
  return {};
}

Resultat<EtatPouvoir> enregistrer_systeme(Connexion& c, std::int64_t manga_id, std::int64_t systeme_id,
                                          const Systeme& systeme, const std::optional<std::string>& version) {
  // The stored system is read inside the write, so that no other writer comes between the check
  // and the save.
  PointDeReprise reprise(c);
  // Without a version nothing is compared, and poser_systeme still checks the owner itself.
  if (version) {
    TRY(verifier_systeme(c, manga_id, systeme_id));
    const auto stockes = TRY(lister_systemes(c, manga_id));
    const auto s = std::find_if(stockes.begin(), stockes.end(), [&](const Systeme& x) { return x.id == systeme_id; });
    if (s == stockes.end()) return Echec(Erreur::introuvable());
    TRY(verifier_version_de(version, *s));
  }
  TRY(poser_systeme(c, manga_id, systeme_id, systeme));
  reprise.valider();
  return charger_etat_pouvoir(c, manga_id);
}

// "a" with " b " gives "a", a line break and "b"; a text of two spaces gets no break and keeps its
// spaces in front of "b".
void ajouter_ligne(std::string& texte, std::string_view ajout) {
  if (!retirer_blancs_unicode(texte).empty()) texte += '\n';
  texte += retirer_blancs_unicode(ajout);
}

}  // namespace zarn
