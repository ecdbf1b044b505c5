// Changing a scene's fields and moving it in the list.
#include <vector>

#include "noyau/base/base.hpp"
#include "noyau/base/lectures.hpp"
#include "noyau/base/ligne.hpp"
#include "serveur/communs/version_lue.hpp"
#include "serveur/scenes/scene.hpp"
#include "types/casse.hpp"
#include "types/texte.hpp"

namespace zarn {

namespace {

// Longer fields are cut to this many characters when written; the change is not refused.
constexpr std::size_t LONGUEUR_CHAMP = 4000;
constexpr std::uint32_t OBJECTIF_MAX = 100000;

// The text is not among the columns, so a change cannot overwrite what the writing screen saved.
// The manga is part of the condition, so a scene is only reached through its own manga.
constexpr const char* SQL_CHANGER =
    "UPDATE scene SET chapitre_id = ?3, titre = ?4, but = ?5, conflit = ?6, changement = ?7, trame = ?8, "
    "objectif_mots = ?9, rang = ?10, charge = ?11, parcours = ?12, opposant = ?13, plan = ?14, "
    "retournement = ?15 WHERE manga_id = ?1 AND id = ?2";
constexpr const char* SQL_ORDRE = "SELECT id, rang FROM scene WHERE manga_id = ?1 ORDER BY rang, id";
constexpr const char* SQL_RANG = "UPDATE scene SET rang = ?2 WHERE id = ?1";

std::string champ(const std::string& texte) { return std::string(premiers_caracteres(texte, LONGUEUR_CHAMP)); }

// What a change of the scene writes, as one record for its version.
struct PlanScene {
  // Borrowed: the scene must outlive the call that computes the version.
  const Scene* s;
};
// Keep this in step with SQL_CHANGER: a column written there but left out here could be
// overwritten from an old screen without the version showing any difference.
void champs_json(EcrivainJson& e, const PlanScene& p) {
  e("id", p.s->id);
  e("chapitre_id", p.s->chapitre_id);
  e("rang", p.s->rang);
  e("titre", p.s->titre);
  e("but", p.s->but);
  e("conflit", p.s->conflit);
  e("changement", p.s->changement);
  e("parcours", p.s->parcours);
  e("opposant", p.s->opposant);
  e("plan", p.s->plan);
  e("retournement", p.s->retournement);
  e("trame", p.s->trame);
  e("charge", static_cast<int>(p.s->charge));
  e("objectif_mots", p.s->objectif_mots);
}

}  // namespace

std::string version_plan_scene(const Scene& s) { return version_de(PlanScene{&s}); }

Resultat<Scene> changer_scene(Connexion& c, std::int64_t manga_id, std::int64_t scene_id, const Scene& corps,
                              const std::optional<std::string>& version_plan) {
  // The plan is read inside the write, so that no other writer comes between the check and it.
  PointDeReprise reprise(c);
  // Also settles that the scene exists in this manga; an UPDATE matching no row would otherwise
  // pass silently.
  const Scene avant = TRY(lire_scene(c, manga_id, scene_id));
  const std::string_view titre = retirer_blancs_unicode(corps.titre);
  if (titre.empty()) return Echec(Erreur::refuse(std::string(PHRASE_TITRE_SCENE)));
  TRY(verifier_chapitre_du_manga(c, manga_id, corps.chapitre_id));
  // Checked after the title and the chapter, so a blank title is refused as such even when the
  // version is old too. With no version given, the change goes through.
  TRY(verifier_version(version_plan, version_plan_scene(avant)));

  auto& st = c.preparer(SQL_CHANGER);
  st.bind(1, manga_id);
  st.bind(2, scene_id);
  lier(st, 3, corps.chapitre_id);
  st.bind(4, std::string(premiers_caracteres(titre, LONGUEUR_CHAMP)));
  st.bind(5, champ(corps.but));
  st.bind(6, champ(corps.conflit));
  st.bind(7, champ(corps.changement));
  st.bind(8, champ(corps.trame));
  // Capped, not refused: 250000 is stored as 100000.
  st.bind(9, std::min(corps.objectif_mots, OBJECTIF_MAX));
  st.bind(10, corps.rang);
  // Keeps only the sign: -9 becomes -1, 7 becomes 1, 0 stays 0.
  st.bind(11, (corps.charge > 0) - (corps.charge < 0));
  st.bind(12, champ(corps.parcours));
  st.bind(13, champ(corps.opposant));
  st.bind(14, champ(corps.plan));
  st.bind(15, champ(corps.retournement));
  st.exec();
  reprise.valider();
  // Read back so that the caller sees the trimmed, cut and capped values, not the body it sent.
  return lire_scene(c, manga_id, scene_id);
}

Resultat<std::vector<Scene>> deplacer_scene(Connexion& c, std::int64_t manga_id, std::int64_t scene_id,
                                            std::int64_t sens) {
  // The list order is all a move needs: ids and ranks, not the texts.
  struct Place {
    std::int64_t id;
    std::int64_t rang;
  };
  std::vector<Place> liste;
  {
    auto& st = c.preparer(SQL_ORDRE);
    const RemiseAZero raz(st);
    st.bind(1, manga_id);
    while (st.executeStep()) {
      const auto [id, rang] = TRY((lire_ligne<std::int64_t, std::int64_t>(st)));
      liste.push_back({id, rang});
    }
  }
  std::size_t p = 0;
  while (p < liste.size() && liste[p].id != scene_id) ++p;
  if (p == liste.size()) return Echec(Erreur::introuvable());

  // Only the sign counts: -4 moves the scene one place, like -1.
  const std::int64_t pas = (sens > 0) - (sens < 0);
  const auto q = static_cast<std::int64_t>(p) + pas;
  // Past either end the whole block is skipped, renumbering included, so existing gaps stay. With
  // sens 0, q equals p: the swap changes nothing and the ranks are still renumbered.
  if (q >= 0 && q < static_cast<std::int64_t>(liste.size())) {
    std::swap(liste[p], liste[static_cast<std::size_t>(q)]);
    // One transaction for the whole renumbering: all of it or nothing, and one commit.
    PointDeReprise reprise(c);
    auto& st = c.preparer(SQL_RANG);
    // The entries still hold their old ranks after the swap. With A, B, C at 1, 3, 3, moving B
    // later gives A, C, B: only C is written, from 3 to 2.
    for (std::size_t k = 0; k < liste.size(); ++k) {
      const auto rang = static_cast<std::int64_t>(k + 1);
      if (liste[k].rang == rang) continue;  // already in place
      st.bind(1, liste[k].id);
      st.bind(2, rang);
      st.exec();
      // SQLite refuses new bindings on a statement that has run and was not reset.
      st.reset();
    }
    reprise.valider();
  }
  return lister_scenes(c, manga_id);
}

}  // namespace zarn
