/*
 * Gathers the card of one character from its sheet, links, kept ideas, answered steps and maps.
 * charger_personnage loads the sheet first and stops there if it is not a character; the idea,
 * step and map reads then each run their query by sheet id and fill their own field of the view.
 * Links need a second pass: the sheets at their other ends are collected into a map, and
 * liens_personnage joins the two in memory.
 */
#include "serveur/personnages/personnage.hpp"

#include <algorithm>

#include "noyau/base/ligne.hpp"
#include "serveur/personnages/cartographie.hpp"
#include "types/lecons.hpp"
#include "types/version_lue.hpp"

namespace zarn {

namespace {

// The count, the page and the steps share STATUTS_GARDES, so the total covers the same ideas the
// page is cut from.
constexpr const char* SQL_COMPTE = "SELECT COUNT(*) FROM idee WHERE fiche_id = ?1 AND statut IN " STATUTS_GARDES;
// The newest kept ideas of the sheet, highest id first.
constexpr const char* SQL_PAGE =
    "SELECT " COLONNES_IDEE " FROM idee WHERE fiche_id = ?1 AND statut IN " STATUTS_GARDES " ORDER BY id DESC LIMIT ?2";
// From the sheet's own ideas to their answers (by idea): the project's other answers are never
// read. CROSS JOIN and "+" hold the planner to that order and index.
constexpr const char* SQL_ETAPES =
    "SELECT r.etape, i.texte FROM idee i CROSS JOIN histoire_reponse r ON r.idee_id = i.id "
    "WHERE +r.manga_id = ?1 AND i.fiche_id = ?2 AND i.statut IN " STATUTS_GARDES " ORDER BY r.id";
// DISTINCT bears on the name: a sheet pinned twice on one map gives it once, and two maps with the
// same name also give one entry.
constexpr const char* SQL_CARTES =
    "SELECT DISTINCT k.nom FROM epingle e JOIN carte k ON k.id = e.carte_id "
    "WHERE e.fiche_id = ?1 AND k.manga_id = ?2 ORDER BY k.id";

}  // namespace

void champs_json(EcrivainJson& e, const EtapePersonnage& etape) {
  e("cle", etape.cle);
  e("rang", etape.rang);
  e("titre", etape.titre);
  e("textes", etape.textes);
}

void champs_json(EcrivainJson& e, const LienPersonnage& l) {
  e("relation", avec_version(l.relation));
  e("autre", l.autre);
}

void champs_json(EcrivainJson& e, const VuePersonnage& v) {
  e("fiche", v.fiche);
  e("idees", v.idees);
  e("idees_total", v.idees_total);
  e("etapes", v.etapes);
  e("liens", v.liens);
  e("lieux", v.lieux);
}

Resultat<std::uint64_t> compter_idees_fiche(Connexion& c, std::int64_t fiche_id) {
  auto& st = c.preparer(SQL_COMPTE);
  const RemiseAZero raz(st);
  st.bind(1, fiche_id);
  // COUNT(*) gives one row even for a sheet without ideas, so the result of the step needs no
  // test.
  st.executeStep();
  return static_cast<std::uint64_t>(TRY(lire_ligne_seule<std::int64_t>(st)));
}

Resultat<std::vector<EtapePersonnage>> etapes_personnage(Connexion& c, std::int64_t manga_id, std::int64_t fiche_id) {
  auto& st = c.preparer(SQL_ETAPES);
  const RemiseAZero raz(st);
  st.bind(1, manga_id);
  st.bind(2, fiche_id);
  std::vector<EtapePersonnage> etapes;
  while (st.executeStep()) {
    auto [cle, texte] = TRY(lire_ligne<std::string, std::string>(st));
    auto deja = std::ranges::find(etapes, cle, &EtapePersonnage::cle);
    // A key already met only gains a text, so a step answered by three ideas is one entry with
    // three texts.
    if (deja != etapes.end()) {
      deja->textes.push_back(std::move(texte));
      continue;
    }
    const auto lecon = lecon_par_cle(cle);
    if (!lecon) continue;
    EtapePersonnage& e = etapes.emplace_back();
    // A key outside the path gets 0 and so sorts before the path's steps. Both lookups must come
    // before cle is moved below.
    e.rang = rang_etape_parcours(cle).value_or(0);
    e.titre = std::string(lecon->lecon.titre);
    e.cle = std::move(cle);
    e.textes.push_back(std::move(texte));
  }
  // Stable, so steps of equal rank stay in the order of their first answer.
  std::ranges::stable_sort(etapes, {}, &EtapePersonnage::rang);
  return etapes;
}

Resultat<std::vector<std::string>> cartes_personnage(Connexion& c, std::int64_t manga_id, std::int64_t fiche_id) {
  auto& st = c.preparer(SQL_CARTES);
  const RemiseAZero raz(st);
  st.bind(1, fiche_id);
  st.bind(2, manga_id);
  std::vector<std::string> noms;
  while (st.executeStep()) noms.push_back(TRY(lire_ligne_seule<std::string>(st)));
  return noms;
}

std::vector<LienPersonnage> liens_personnage(const std::vector<Relation>& relations, std::int64_t fiche_id,
                                             const std::unordered_map<std::int64_t, Fiche>& fiches) {
  std::vector<LienPersonnage> liens;
  for (const Relation& r : relations) {
    if (r.de != fiche_id && r.vers != fiche_id) continue;
    auto autre = fiches.find(r.de == fiche_id ? r.vers : r.de);
    if (autre == fiches.end()) continue;
    liens.push_back({r, autre->second});
  }
  return liens;
}

Resultat<VuePersonnage> charger_personnage(Connexion& c, std::int64_t manga_id, std::int64_t fiche_id) {
  VuePersonnage v;
  v.fiche = TRY(charger_fiche(c, manga_id, fiche_id));
  if (v.fiche.genre != GenreFiche::Personnage) return Echec(Erreur::introuvable());
  // Only this character's links and the sheets at their other end.
  const auto relations = TRY(lister_relations_de(c, manga_id, fiche_id));
  std::unordered_map<std::int64_t, Fiche> fiches;
  for (const Relation& r : relations) {
    const std::int64_t autre = r.de == fiche_id ? r.vers : r.de;
    if (fiches.contains(autre)) continue;
    // A sheet that is not found only costs its link, which liens_personnage drops for want of an
    // entry; another error ends the whole load.
    if (auto f = charger_fiche(c, manga_id, autre))
      fiches.emplace(autre, std::move(*f));
    else if (f.error() != Erreur::introuvable())
      return Echec(f.error());
  }
  v.liens = liens_personnage(relations, fiche_id, fiches);
  v.idees_total = TRY(compter_idees_fiche(c, fiche_id));
  {
    auto& st = c.preparer(SQL_PAGE);
    const RemiseAZero raz(st);
    st.bind(1, fiche_id);
    st.bind(2, IDEES_CARTE);
    while (st.executeStep()) v.idees.push_back(TRY(lire_idee(st)));
    // The query takes the highest ids so that LIMIT keeps the newest: with ids 1 to 40 it reads 40
    // down to 11, turned here into 11 to 40.
    std::ranges::reverse(v.idees);
  }
  v.etapes = TRY(etapes_personnage(c, manga_id, fiche_id));
  v.lieux = TRY(cartes_personnage(c, manga_id, fiche_id));
  return v;
}

}  // namespace zarn
