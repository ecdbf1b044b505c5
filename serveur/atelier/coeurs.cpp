// The hearts of the characters. The hero's desire, need, weakness and change are campaign
// answers, not heart columns: saving the hero writes them there.
#include <algorithm>
#include <array>
#include <utility>

#include "noyau/base/base.hpp"
#include "noyau/base/lectures.hpp"
#include "noyau/base/ligne.hpp"
#include "serveur/atelier/ecritures.hpp"
#include "serveur/atelier_structure/ecritures.hpp"
#include "serveur/campagne/reponses.hpp"
#include "serveur/communs/version_lue.hpp"

namespace zarn {

namespace {

// The empty role is accepted: it is what SQL_DETRONER gives a former hero, and what a sheet
// without a heart row reads as.
constexpr std::array<std::string_view, 8> ROLES{"",           "heros",  "allie",  "adversaire",
                                                "faux_allie", "mentor", "miroir", "faux_adversaire"};

constexpr const char* SQL_ETAIT_HEROS = "SELECT role = 'heros' FROM fiche_coeur WHERE fiche_id = ?1";
// The sheet being saved is left out, so once this has run no other sheet of the project is the
// hero.
constexpr const char* SQL_DETRONER =
    "UPDATE fiche_coeur SET role = '' WHERE manga_id = ?1 AND role = 'heros' AND fiche_id <> ?2";
// An UPDATE on a missing row changes nothing and reports nothing, so the row is made to exist
// first. DO NOTHING keeps the columns of a row already there.
constexpr const char* SQL_LIGNE =
    "INSERT INTO fiche_coeur (fiche_id, manga_id) VALUES (?1, ?2) ON CONFLICT (fiche_id) DO NOTHING";
// Run for every role, the hero included; only the four texts of SQL_TEXTES depend on the role.
constexpr const char* SQL_ROLE =
    "UPDATE fiche_coeur SET role = ?2, besoin_moral = ?3, blessure = ?4 WHERE fiche_id = ?1";
constexpr const char* SQL_TEXTES =
    "UPDATE fiche_coeur SET desir = ?2, besoin_psy = ?3, faiblesse = ?4, changement = ?5\n"
    "WHERE fiche_id = ?1";

// A sheet without a heart row is not the hero: the column is read only when there is a row.
Resultat<bool> etait_heros(Connexion& c, std::int64_t fiche_id) {
  auto& st = c.preparer(SQL_ETAIT_HEROS);
  const RemiseAZero raz(st);
  st.bind(1, fiche_id);
  const bool heros = st.executeStep() && TRY(lire_ligne_seule<bool>(st));
  return heros;
}

}  // namespace

// Checks the project, the character and the role before opening the savepoint. Inside it, any
// other hero is demoted, the heart row is ensured and updated, and the remaining texts go to the
// row or, for the hero, to the campaign.
Resultat<void> enregistrer_coeur_sans_etat(Connexion& c, std::int64_t manga_id, std::int64_t fiche_id, const Coeur& k,
                                           std::string_view jour) {
  TRY(lire_manga(c, manga_id));
  TRY(lire_nom_personnage(c, manga_id, fiche_id));
  if (std::find(ROLES.begin(), ROLES.end(), k.role) == ROLES.end())
    return Echec(Erreur::refuse(std::string(PHRASE_ROLE_INCONNU)));
  // Must be read before SQL_ROLE writes the new role. Read later, a character just named hero
  // would pass for one already, and its empty fields would clear campaign answers.
  const bool deja_heros = TRY(etait_heros(c, fiche_id));
  const bool heros = k.role == "heros";

  // The single hero, the heart row and the campaign cells change together or not at all.
  PointDeReprise reprise(c);
  // The heart is loaded again as the page would show it now, the hero's campaign texts included,
  // so an answer changed in the campaign counts as a change of the heart. This comes before the
  // first write.
  if (k.version) {
    const auto page = TRY(charger_atelier(c, manga_id));
    const auto lu =
        std::find_if(page.coeurs.begin(), page.coeurs.end(), [&](const CoeurLu& x) { return x.fiche_id == fiche_id; });
    if (lu == page.coeurs.end()) return Echec(Erreur::introuvable());
    TRY(verifier_version_de(k.version, *lu));
  }
  if (heros) executer_avec(c, SQL_DETRONER, manga_id, fiche_id);
  executer_avec(c, SQL_LIGNE, fiche_id, manga_id);
  {
    auto& st = c.preparer(SQL_ROLE);
    st.bind(1, fiche_id);
    st.bind(2, k.role);
    st.bind(3, borner_texte_4000(k.besoin_moral));
    st.bind(4, borner_texte_4000(k.blessure));
    st.exec();
  }
  if (!heros) {
    auto& st = c.preparer(SQL_TEXTES);
    st.bind(1, fiche_id);
    st.bind(2, borner_texte_4000(k.desir));
    st.bind(3, borner_texte_4000(k.besoin_psy));
    st.bind(4, borner_texte_4000(k.faiblesse));
    st.bind(5, borner_texte_4000(k.changement));
    st.exec();
  } else {
    // Holds pointers, so no text is copied before it is needed. The names are those
    // case_campagne_du_coeur looks up; a field it gives no cell for is skipped.
    const std::array<std::pair<std::string_view, const std::string*>, 6> champs{{{"desir", &k.desir},
                                                                                 {"besoin_psy", &k.besoin_psy},
                                                                                 {"besoin_moral", &k.besoin_moral},
                                                                                 {"faiblesse", &k.faiblesse},
                                                                                 {"blessure", &k.blessure},
                                                                                 {"changement", &k.changement}}};
    for (const auto& [nom, valeur] : champs) {
      const auto cellule = case_campagne_du_coeur(nom);
      if (!cellule) continue;
      const auto question = static_cast<std::int64_t>(cellule->question);
      const std::string actuel = TRY(texte_case_campagne(c, manga_id, cellule->mission, question));
      std::string texte = borner_texte_4000(*valeur);
      // The hero already: every change is written, an emptied field clears its cell. A new hero
      // only fills the cells still empty: the campaign's answers win.
      const bool ecrire = deja_heros ? texte != actuel : actuel.empty() && !texte.empty();
      // With "vengeance" stored and an empty field sent, a hero already in place gets the cell
      // cleared, while a new hero keeps "vengeance". Unchanged answers are skipped, so they are
      // not sent again under a new day.
      if (!ecrire) continue;
      TRY(repondre_mission(
          c, manga_id,
          NouvelleReponse{std::string(cellule->mission), cellule->question, std::move(texte), std::string(jour)}));
    }
  }
  // Reached only once every write has succeeded; each earlier return leaves the savepoint without
  // its validation.
  reprise.valider();
  return {};
}

Resultat<std::string> enregistrer_coeur(Connexion& c, std::int64_t manga_id, std::int64_t fiche_id, const Coeur& k,
                                        std::string_view jour, const Deversoir& deversoir) {
  TRY(enregistrer_coeur_sans_etat(c, manga_id, fiche_id, k, jour));
  return page_atelier(c, manga_id, deversoir);
}

}  // namespace zarn
