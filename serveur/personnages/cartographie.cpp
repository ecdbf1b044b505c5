/*
 * Builds the characters map of one manga by joining query results in memory. Idea counts and path
 * steps are first gathered in two maps keyed by sheet id; the sheet list is then walked once, and
 * each character moves its entries out of them. Sheets without an entry keep the defaults of
 * PersonnageCarte.
 */
#include "serveur/personnages/cartographie.hpp"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "noyau/base/lectures.hpp"
#include "noyau/base/ligne.hpp"
#include "types/lecons.hpp"
#include "types/version_lue.hpp"

namespace zarn {

namespace {

// Count and oldest text of the kept ideas of each character sheet. Reached through the manga's
// character sheets, the count reads only the index on (fiche_id, statut, id): a third of the
// time of grouping every idea of a long story.
constexpr const char* SQL_COMPTES =
    "SELECT g.fiche_id, g.nombre, j.texte FROM ("
    "SELECT f.id AS fiche_id, COUNT(*) AS nombre, MIN(i.id) AS premiere FROM fiche f "
    "JOIN idee i ON i.fiche_id = f.id AND i.statut IN " STATUTS_GARDES
    " "
    "WHERE f.manga_id = ?1 AND f.genre = 'personnage' GROUP BY f.id"
    ") g JOIN idee j ON j.id = g.premiere";
// Takes in sheets of any genre; entries for sheets that are not characters are simply not picked
// up later. The order by link id puts the earliest answer first.
constexpr const char* SQL_ETAPES =
    "SELECT i.fiche_id, r.etape FROM histoire_reponse r JOIN idee i ON i.id = r.idee_id "
    "WHERE r.manga_id = ?1 AND i.fiche_id IS NOT NULL AND i.statut IN " STATUTS_GARDES " ORDER BY r.id";

struct Compte {
  std::uint64_t nombre = 0;
  std::string accroche;
};

}  // namespace

void champs_json(EcrivainJson& e, const PersonnageCarte& p) {
  e("fiche", p.fiche);
  e("idees", p.idees);
  e("accroche", p.accroche);
  e("etapes", p.etapes);
}

void champs_json(EcrivainJson& e, const Cartographie& carte) {
  e("personnages", carte.personnages);
  e("relations", avec_versions(carte.relations));
  e("chronologie", carte.chronologie);
}

std::optional<unsigned> rang_etape_parcours(std::string_view cle) {
  const auto trouvee = lecon_par_cle(cle);
  if (!trouvee) return std::nullopt;
  // position_lecon counts from 0, as an array index, so the first step gives 1 here.
  return static_cast<unsigned>(position_lecon(trouvee->lecon) + 1);
}

Resultat<Cartographie> charger_cartographie(Connexion& c, std::int64_t manga_id) {
  // Only the check matters: the manga read is dropped, but a failure ends the load here.
  TRY(lire_manga(c, manga_id));
  // The inner join of SQL_COMPTES gives no row for a sheet without kept ideas. Such a sheet has no
  // entry here and ends with 0 ideas and no accroche.
  std::unordered_map<std::int64_t, Compte> comptes;
  {
    auto& st = c.preparer(SQL_COMPTES);
    const RemiseAZero raz(st);
    st.bind(1, manga_id);
    while (st.executeStep()) {
      auto [fiche_id, nombre, premiere] = TRY(lire_ligne<std::int64_t, std::int64_t, std::string>(st));
      comptes[fiche_id] = {static_cast<std::uint64_t>(nombre), std::move(premiere)};
    }
  }
  // Per sheet, each known step once with its path position, in answer order.
  std::unordered_map<std::int64_t, std::vector<std::pair<unsigned, std::string>>> etapes;
  {
    auto& st = c.preparer(SQL_ETAPES);
    const RemiseAZero raz(st);
    st.bind(1, manga_id);
    while (st.executeStep()) {
      auto [fiche_id, cle] = TRY(lire_ligne<std::int64_t, std::string>(st));
      // Tested before the map is touched, so an unknown key does not create an empty list for the
      // sheet.
      if (!lecon_par_cle(cle)) continue;
      auto& liste = etapes[fiche_id];
      if (std::ranges::any_of(liste, [&](const auto& e) { return e.second == cle; })) continue;
      // Worked out before cle is moved into the list. The 0 is not reached, since the key was
      // found just above.
      const unsigned rang = rang_etape_parcours(cle).value_or(0);
      liste.emplace_back(rang, std::move(cle));
    }
  }
  Cartographie carte;
  for (Fiche& f : TRY(lister_fiches(c, manga_id))) {
    if (f.genre != GenreFiche::Personnage) continue;
    PersonnageCarte& p = carte.personnages.emplace_back();
    if (auto it = comptes.find(f.id); it != comptes.end()) {
      p.idees = it->second.nombre;
      p.accroche = std::move(it->second.accroche);
    }
    if (auto it = etapes.find(f.id); it != etapes.end()) {
      // Answers to the steps at positions 7, 2 and 7 were stored as 7 and 2, and come out as 2 and
      // 7.
      std::ranges::stable_sort(it->second, {}, &std::pair<unsigned, std::string>::first);
      for (auto& e : it->second) p.etapes.push_back(std::move(e.second));
    }
    // Moved last, once the id has served both lookups.
    p.fiche = std::move(f);
  }
  // Loaded before the relations because lister_relations takes the timeline as an argument.
  carte.chronologie = TRY(lister_arcs_et_chapitres(c, manga_id));
  carte.relations = TRY(lister_relations(c, manga_id, carte.chronologie));
  return carte;
}

}  // namespace zarn
