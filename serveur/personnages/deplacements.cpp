/*
 * Moves and removes parts, arcs and chapters while keeping their order in rang. A move reads the
 * target list, places the element in it and writes the whole list back with rangs from 1, parent
 * included; the list it left is then read again and renumbered. Removing a part puts its arcs in
 * its place, while removing an arc or a chapter first lifts the ideas placed there. Moves and
 * removals each run in one write transaction; remonter_idees_placees opens none itself.
 */
#include "serveur/personnages/deplacements.hpp"

#include "noyau/base/base.hpp"
#include "noyau/base/ligne.hpp"
#include "serveur/communs/ordre.hpp"

namespace zarn {

namespace {

// The id settles equal rangs, so the order read is the same each time.
constexpr const char* SQL_ARCS_PARTIE = "SELECT id FROM arc WHERE partie_id = ?1 ORDER BY rang, id";
constexpr const char* SQL_CHAPITRES_ARC = "SELECT id FROM chapitre WHERE arc_id = ?1 ORDER BY rang, id";
constexpr const char* SQL_PARTIE_DE_ARC = "SELECT partie_id FROM arc WHERE id = ?1";
constexpr const char* SQL_ARC_DE_CHAPITRE = "SELECT arc_id FROM chapitre WHERE id = ?1";
constexpr const char* SQL_RANG_PARTIE = "UPDATE partie SET rang = ?1 WHERE id = ?2";
// Clearing partie_id in the same update is what brings an arc out of its part; for an arc already
// at the top level it changes nothing.
constexpr const char* SQL_RANG_ARC_HAUT = "UPDATE arc SET rang = ?1, partie_id = NULL WHERE id = ?2";
constexpr const char* SQL_RANG_ARC_PARTIE = "UPDATE arc SET rang = ?1, partie_id = ?2 WHERE id = ?3";
// Writes the parent on every row of the target list, which moves the newcomer and leaves the
// others where they were.
constexpr const char* SQL_RANG_CHAPITRE_CIBLE = "UPDATE chapitre SET rang = ?1, arc_id = ?2 WHERE id = ?3";
constexpr const char* SQL_RANG_CHAPITRE = "UPDATE chapitre SET rang = ?1 WHERE id = ?2";
constexpr const char* SQL_RETIRE_PARTIE = "DELETE FROM partie WHERE id = ?1";
constexpr const char* SQL_RETIRE_ARC = "DELETE FROM arc WHERE id = ?1";
constexpr const char* SQL_RETIRE_CHAPITRE = "DELETE FROM chapitre WHERE id = ?1";
// The arc is looked up through the chapter's own row, so this must run before the chapter is
// deleted.
constexpr const char* SQL_REMONTE_CHAPITRE =
    "UPDATE idee_place SET arc_id = (SELECT arc_id FROM chapitre WHERE id = ?1), chapitre_id = NULL "
    "WHERE chapitre_id = ?1";
// Covers the ideas placed on the arc and those placed on one of its chapters. If arc 4 is in part
// 2, an idea on a chapter of arc 4 ends on part 2 with no arc and no chapter.
constexpr const char* SQL_REMONTE_ARC =
    "UPDATE idee_place SET partie_id = ?1, arc_id = NULL, chapitre_id = NULL "
    "WHERE arc_id = ?2 OR chapitre_id IN (SELECT id FROM chapitre WHERE arc_id = ?2)";

constexpr const char* CHAPITRE_DANS_ARC = "Un chapitre se range dans un arc.";
constexpr const char* ARC_DANS_PARTIE = "Un arc se range dans une partie, ou dans aucune.";
constexpr const char* PARTIE_EN_HAUT = "Une partie ne se range pas dans un autre élément.";

// The ids are collected in full before the caller updates anything, so no row changes rang while
// the query is still walking the list.
Resultat<std::vector<std::int64_t>> lister_ids(Connexion& c, const char* sql, std::int64_t parent) {
  auto& st = c.preparer(sql);
  const RemiseAZero raz(st);
  st.bind(1, parent);
  std::vector<std::int64_t> ids;
  while (st.executeStep()) ids.push_back(TRY(lire_ligne_seule<std::int64_t>(st)));
  return ids;
}

// None stands for two cases that callers cannot tell apart: no such arc, or an arc at the top
// level.
Resultat<std::optional<std::int64_t>> partie_de_arc(Connexion& c, std::int64_t arc_id) {
  auto& st = c.preparer(SQL_PARTIE_DE_ARC);
  const RemiseAZero raz(st);
  st.bind(1, arc_id);
  if (!st.executeStep()) return std::nullopt;
  return lire_ligne_seule<EntierNul>(st);
}

// Element k of the list gets rang k + 1; `parent`, when given, is bound between the rang and the id.
void renumeroter(Connexion& c, const char* sql, const std::vector<std::int64_t>& ids,
                 std::optional<std::int64_t> parent = std::nullopt) {
  auto& st = c.preparer(sql);
  for (std::size_t k = 0; k < ids.size(); ++k) {
    st.bind(1, static_cast<std::int64_t>(k + 1));
    // The id's parameter number depends on the parent, so the statement given must match. For ids
    // 7 and 3 with parent 5 the bindings are 1, 5, 7 and then 2, 5, 3.
    int suivant = 2;
    if (parent) st.bind(suivant++, *parent);
    st.bind(suivant, ids[k]);
    st.exec();
    // SQLite refuses new bindings on a statement that has run and was not reset.
    st.reset();
  }
}

void renumeroter_haut(Connexion& c, const std::vector<Place>& haut) {
  auto& parties = c.preparer(SQL_RANG_PARTIE);
  auto& arcs = c.preparer(SQL_RANG_ARC_HAUT);
  // One counter serves both tables, which is what lets parts and arcs interleave: part 2, arc 8,
  // part 3 get rangs 1, 2 and 3.
  for (std::size_t k = 0; k < haut.size(); ++k) {
    auto& st = haut[k].niveau == NiveauPlace::Partie ? parties : arcs;
    st.bind(1, static_cast<std::int64_t>(k + 1));
    st.bind(2, haut[k].id);
    st.exec();
    st.reset();
  }
}

Resultat<void> renumeroter_partie(Connexion& c, std::int64_t partie_id) {
  renumeroter(c, SQL_RANG_ARC_PARTIE, TRY(lister_ids(c, SQL_ARCS_PARTIE, partie_id)), partie_id);
  return {};
}

Resultat<void> deplacer_chapitre(Connexion& c, const Deplacement& d) {
  auto& source_st = c.preparer(SQL_ARC_DE_CHAPITRE);
  const RemiseAZero raz_source_st(source_st);
  source_st.bind(1, d.quoi.id);
  source_st.executeStep();
  const std::int64_t source = TRY(lire_ligne_seule<std::int64_t>(source_st));
  // Ends the read before the updates below touch the same table.
  source_st.reset();
  // Without a destination the chapter stays in its arc and only its place changes.
  std::int64_t cible = source;
  if (d.dans) {
    if (d.dans->niveau != NiveauPlace::Arc) return Echec(Erreur::refuse(CHAPITRE_DANS_ARC));
    cible = d.dans->id;
  }
  auto liste = TRY(lister_ids(c, SQL_CHAPITRES_ARC, cible));
  placer_dans_liste(liste, d.quoi.id, d.index);
  renumeroter(c, SQL_RANG_CHAPITRE_CIBLE, liste, cible);
  // Read after the update above, so the moved chapter is no longer in the source list. If 12
  // leaves an arc holding 12 and 13, then 13 gets rang 1. Within a single arc the first
  // renumbering is enough.
  if (source != cible) renumeroter(c, SQL_RANG_CHAPITRE, TRY(lister_ids(c, SQL_CHAPITRES_ARC, source)));
  return {};
}

Resultat<void> deplacer_arc(Connexion& c, std::int64_t manga_id, const Deplacement& d) {
  // Must be read before any update, since renumbering overwrites partie_id.
  const auto ancienne = TRY(partie_de_arc(c, d.quoi.id));
  if (!d.dans) {
    auto haut = TRY(lister_haut(c, manga_id));
    placer_dans_liste(haut, d.quoi, d.index);
    renumeroter_haut(c, haut);
    if (ancienne) TRY(renumeroter_partie(c, *ancienne));
    return {};
  }
  if (d.dans->niveau != NiveauPlace::Partie) return Echec(Erreur::refuse(ARC_DANS_PARTIE));
  const std::int64_t partie = d.dans->id;
  auto liste = TRY(lister_ids(c, SQL_ARCS_PARTIE, partie));
  placer_dans_liste(liste, d.quoi.id, d.index);
  renumeroter(c, SQL_RANG_ARC_PARTIE, liste, partie);
  // Closes the gap where the arc came from: the top level, or another part. Both lists are read
  // after the update, so the arc is already gone from them; within the same part nothing is left
  // to close.
  if (!ancienne)
    renumeroter_haut(c, TRY(lister_haut(c, manga_id)));
  else if (*ancienne != partie)
    TRY(renumeroter_partie(c, *ancienne));
  return {};
}

Resultat<void> deplacer_partie(Connexion& c, std::int64_t manga_id, const Deplacement& d) {
  // Any destination is refused, even another part, since parts exist only at the top level.
  if (d.dans) return Echec(Erreur::refuse(PARTIE_EN_HAUT));
  auto haut = TRY(lister_haut(c, manga_id));
  placer_dans_liste(haut, d.quoi, d.index);
  renumeroter_haut(c, haut);
  return {};
}

}  // namespace

Resultat<void> deplacer_element(Connexion& c, std::int64_t manga_id, const Deplacement& d) {
  // The element and its destination are both checked against the same manga, so a move cannot
  // cross from one story to another.
  TRY(verifier_niveau(c, manga_id, d.quoi));
  if (d.dans) TRY(verifier_niveau(c, manga_id, *d.dans));
  TransactionEcriture transaction(c);
  // A refusal inside one of these calls returns before valider, so the move is not confirmed.
  switch (d.quoi.niveau) {
    case NiveauPlace::Chapitre: TRY(deplacer_chapitre(c, d)); break;
    case NiveauPlace::Arc: TRY(deplacer_arc(c, manga_id, d)); break;
    case NiveauPlace::Partie: TRY(deplacer_partie(c, manga_id, d)); break;
  }
  transaction.valider();
  return {};
}

Resultat<void> retirer_partie(Connexion& c, std::int64_t manga_id, std::int64_t partie_id) {
  TRY(verifier_niveau(c, manga_id, {NiveauPlace::Partie, partie_id}));
  TransactionEcriture transaction(c);
  const auto arcs = TRY(lister_ids(c, SQL_ARCS_PARTIE, partie_id));
  std::vector<Place> haut;
  // Rebuilds the top level with the part replaced by its arcs, in their order. For part 1, part 2
  // and arc 9, where part 2 holds arcs 4 and 5, the result is part 1, arc 4, arc 5, arc 9, with
  // rangs 1 to 4. A part without arcs just drops out.
  for (const Place& p : TRY(lister_haut(c, manga_id))) {
    if (p.niveau != NiveauPlace::Partie || p.id != partie_id) {
      haut.push_back(p);
      continue;
    }
    for (std::int64_t a : arcs) haut.push_back({NiveauPlace::Arc, a});
  }
  // Must come before the delete: it clears partie_id on the arcs, so none of them still refers to
  // the part when its row goes.
  renumeroter_haut(c, haut);
  executer_avec(c, SQL_RETIRE_PARTIE, partie_id);
  transaction.valider();
  return {};
}

Resultat<void> retirer_arc(Connexion& c, std::int64_t manga_id, std::int64_t arc_id) {
  if (!TRY(verifier_element_structure(c, manga_id, arc_id))) return Echec(Erreur::introuvable());
  TransactionEcriture transaction(c);
  // Lifted before the delete because the update needs the arc's row and its chapters. The
  // remaining arcs are not renumbered: rangs 1 and 3 still sort the same way, and the next move in
  // that list closes the gap.
  TRY(remonter_idees_placees(c, NiveauPlace::Arc, arc_id));
  executer_avec(c, SQL_RETIRE_ARC, arc_id);
  transaction.valider();
  return {};
}

Resultat<void> retirer_chapitre(Connexion& c, std::int64_t manga_id, std::int64_t chapitre_id) {
  if (!TRY(position_chapitre(c, manga_id, chapitre_id))) return Echec(Erreur::introuvable());
  TransactionEcriture transaction(c);
  TRY(remonter_idees_placees(c, NiveauPlace::Chapitre, chapitre_id));
  executer_avec(c, SQL_RETIRE_CHAPITRE, chapitre_id);
  transaction.valider();
  return {};
}

Resultat<void> retirer_niveau(Connexion& c, std::int64_t manga_id, const Place& place) {
  // Each removal checks its element first.
  switch (place.niveau) {
    case NiveauPlace::Partie: return retirer_partie(c, manga_id, place.id);
    case NiveauPlace::Arc: return retirer_arc(c, manga_id, place.id);
    case NiveauPlace::Chapitre: return retirer_chapitre(c, manga_id, place.id);
  }
  return {};
}

Resultat<void> remonter_idees_placees(Connexion& c, NiveauPlace niveau, std::int64_t id) {
  if (niveau == NiveauPlace::Chapitre) {
    executer_avec(c, SQL_REMONTE_CHAPITRE, id);
    return {};
  }
  if (niveau != NiveauPlace::Arc) return {};
  const auto partie = TRY(partie_de_arc(c, id));
  // An arc at the top level has no part to receive its ideas, so their placements are not changed
  // here.
  if (!partie) return {};
  executer_avec(c, SQL_REMONTE_ARC, *partie, id);
  return {};
}

}  // namespace zarn
