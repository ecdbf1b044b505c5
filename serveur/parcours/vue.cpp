/*
 * Derives the guided path of one manga from its answer links: rows become answers grouped by step,
 * the count of each step gives its gauge, and the counts together decide which steps and chapters
 * are open or done. charger_parcours reads every kept answer plus the sheets and the latest filed
 * ideas, while chapitres_parcours reads two ids and one answer per step at most. Both end in
 * batir_chapitres, so they agree on gauges and open steps. Arrays are indexed by a step's flat
 * position across GROUPES_LECONS, which must match position_lecon.
 */
#include "serveur/parcours/vue.hpp"

#include <algorithm>

#include "noyau/base/ligne.hpp"
#include "serveur/idees/listes.hpp"
#include "serveur/projets/json.hpp"
#include "types/json_direct.hpp"
#include "types/lecons.hpp"

namespace zarn {

namespace {

// An answer counts only while its idea is kept.
constexpr const char* SQL_REPONSES =
    "SELECT r.etape, r.question, f.nom AS fiche_nom, "
    "i.id, i.manga_id, i.texte, i.origine, i.statut, i.cree_le, i.seance_id, i.fiche_id "
    "FROM histoire_reponse r "
    "JOIN idee i ON i.id = r.idee_id "
    "LEFT JOIN fiche f ON f.id = i.fiche_id "
    "WHERE r.manga_id = ?1 AND i.statut IN " STATUTS_GARDES
    " "
    "ORDER BY r.id";
// The two newest kept answers of one step, from the (manga, step) index: a gauge tells only none,
// one or more, and the newest is the one shown; then that answer alone.
constexpr const char* SQL_DERNIERES =
    "SELECT r.id FROM histoire_reponse r JOIN idee i ON i.id = r.idee_id "
    "WHERE r.manga_id = ?1 AND r.etape = ?2 AND i.statut IN " STATUTS_GARDES " ORDER BY r.id DESC LIMIT 2";
// Carries the columns of SQL_REPONSES because lire_reponse reads rows of either. The status is not
// tested again: the id comes from SQL_DERNIERES, which has already filtered on it.
constexpr const char* SQL_REPONSE =
    "SELECT r.etape, r.question, f.nom AS fiche_nom, "
    "i.id, i.manga_id, i.texte, i.origine, i.statut, i.cree_le, i.seance_id, i.fiche_id "
    "FROM histoire_reponse r "
    "JOIN idee i ON i.id = r.idee_id "
    "LEFT JOIN fiche f ON f.id = i.fiche_id "
    "WHERE r.id = ?1";
// Newest first, so that the limit drops the oldest; charger_parcours turns the rows round
// afterwards.
constexpr const char* SQL_RANGEES = "SELECT " COLONNES_IDEE
                                    " FROM idee "
                                    "WHERE manga_id = ?1 AND fiche_id IS NOT NULL AND statut IN " STATUTS_GARDES
                                    " "
                                    "ORDER BY id DESC LIMIT ?2";

using ParEtape = std::array<std::vector<ReponseParcours>, NOMBRE_LECONS>;

// One answer read from a row of SQL_REPONSES's columns.
Resultat<ReponseParcours> lire_reponse(SQLite::Statement& st) {
  ReponseParcours r;
  r.idee = TRY(lire_idee(st));
  // A null or negative number leaves the question empty. Without the sign test, -1 would be cast
  // to 18446744073709551615.
  if (const auto q = TRY(lire_colonne<EntierNul>(st, "question")); q && *q >= 0)
    r.question = static_cast<std::uint64_t>(*q);
  r.fiche = TRY(lire_colonne<TexteNul>(st, "fiche_nom"));
  return r;
}

// The answers by step, in path order, grouped in one pass.
Resultat<ParEtape> lire_reponses(Connexion& c, std::int64_t manga_id) {
  ParEtape par_etape;
  auto& st = c.preparer(SQL_REPONSES);
  const RemiseAZero raz(st);
  st.bind(1, manga_id);
  while (st.executeStep()) {
    const auto lecon = lecon_par_cle(TRY(lire_colonne<std::string_view>(st, "etape")));
    // Read before the key is tested, so an unreadable row fails the whole load even when its step
    // is unknown.
    auto r = TRY(lire_reponse(st));
    // Keys that are no step of the path are dropped.
    if (lecon) par_etape[position_lecon(lecon->lecon)].push_back(std::move(r));
  }
  return par_etape;
}

// The five chapters of steps from the answers of each step and their counts.
std::vector<ChapitreParcours> batir_chapitres(ParEtape&& par_etape,
                                              const std::array<std::size_t, NOMBRE_LECONS>& nombres) {
  std::vector<bool> faites;
  faites.reserve(NOMBRE_LECONS);
  // A step is done from its first answer. The counts are used rather than the list sizes because
  // chapitres_parcours passes a count of 2 beside a list of one answer, and that step must still
  // come out as Solide.
  for (const auto n : nombres) faites.push_back(n > 0);
  const auto ouvertes = etapes_ouvertes(faites);

  std::vector<ChapitreParcours> chapitres;
  // Runs on from one group to the next without restarting: if the first group held 3 lessons, the
  // second would begin at position 3.
  std::size_t position = 0;
  for (const auto& groupe : GROUPES_LECONS) {
    ChapitreParcours& ch = chapitres.emplace_back();
    ch.numero = groupe.numero;
    // Starts true and is lowered by the first step without an answer, so a chapter is done only
    // when all its steps are.
    ch.fait = true;
    for (const auto& lecon : groupe.lecons) {
      EtapeParcours& e = ch.etapes.emplace_back();
      e.cle = lecon.cle;
      e.reponses = std::move(par_etape[position]);
      e.jauge = jauge_de(nombres[position]);
      e.ouverte = ouvertes[position];
      ch.fait = ch.fait && faites[position];
      ++position;
    }
    // A chapter opens with its first step. The emptiness test comes first because front() on an
    // empty vector is undefined.
    ch.ouvert = !ch.etapes.empty() && ch.etapes.front().ouverte;
  }
  return chapitres;
}

}  // namespace

void champs_json(EcrivainJson& e, const ReponseParcours& r) {
  e("idee", r.idee);
  e("question", r.question);
  e("fiche", r.fiche);
}

void champs_json(EcrivainJson& ecr, const EtapeParcours& e) {
  ecr("cle", e.cle);
  ecr("jauge", e.jauge);
  ecr("ouverte", e.ouverte);
  ecr("reponses", e.reponses);
}

void champs_json(EcrivainJson& e, const ChapitreParcours& ch) {
  e("numero", ch.numero);
  e("ouvert", ch.ouvert);
  e("fait", ch.fait);
  e("etapes", ch.etapes);
}

Jauge jauge_de(std::size_t reponses) {
  if (reponses == 0) return Jauge::Vide;
  return reponses == 1 ? Jauge::Commencee : Jauge::Solide;
}

void champs_json(EcrivainJson& e, const VueParcours& vue) {
  e("manga", vue.manga);
  e("chapitres", vue.chapitres);
  e("faits", vue.faits);
  e("fiches", vue.fiches);
  e("rangees", vue.rangees);
}

unsigned chapitres_faits(const std::vector<ChapitreParcours>& chapitres) {
  return static_cast<unsigned>(std::ranges::count_if(chapitres, &ChapitreParcours::fait));
}

// The manga itself is not looked up: an id without answers gives the full list of chapters with
// every gauge at Vide, not an error.
Resultat<std::vector<ChapitreParcours>> chapitres_parcours(Connexion& c, std::int64_t manga_id) {
  // These counts stop at 2, the limit of SQL_DERNIERES: enough for a gauge, but not a total of
  // answers.
  std::array<std::size_t, NOMBRE_LECONS> nombres{};
  ParEtape par_etape;
  std::size_t position = 0;
  for (const auto& groupe : GROUPES_LECONS)
    for (const auto& lecon : groupe.lecons) {
      std::int64_t derniere = 0;
      auto& st = c.preparer(SQL_DERNIERES);
      const RemiseAZero raz(st);
      st.bind(1, manga_id);
      // SQLiteCpp binds a std::string by copy, so the temporary may end with this statement.
      st.bind(2, std::string(lecon.cle));
      // Only the first row, the newest, gives the id to show; a second row just raises the count.
      // With answers 4 and 9, derniere becomes 9 and the count 2.
      while (st.executeStep())
        if (nombres[position]++ == 0) derniere = TRY(lire_ligne_seule<std::int64_t>(st));
      if (nombres[position] > 0) {
        auto& une = c.preparer(SQL_REPONSE);
        const RemiseAZero raz_une(une);
        une.bind(1, derniere);
        if (une.executeStep()) par_etape[position].push_back(TRY(lire_reponse(une)));
      }
      ++position;
    }
  return batir_chapitres(std::move(par_etape), nombres);
}

Resultat<VueParcours> charger_parcours(Connexion& c, std::int64_t manga_id) {
  VueParcours vue;
  // Comes first so that a manga that cannot be read ends the load before any other query.
  vue.manga = TRY(lire_manga(c, manga_id));
  auto par_etape = TRY(lire_reponses(c, manga_id));
  std::array<std::size_t, NOMBRE_LECONS> nombres{};
  // The sizes must be taken before the lists are moved into batir_chapitres.
  for (std::size_t position = 0; position < NOMBRE_LECONS; ++position) nombres[position] = par_etape[position].size();
  vue.chapitres = batir_chapitres(std::move(par_etape), nombres);
  vue.faits = chapitres_faits(vue.chapitres);

  vue.fiches = TRY(lister_fiches(c, manga_id));
  auto& rangees = c.preparer(SQL_RANGEES);
  rangees.bind(1, manga_id);
  rangees.bind(2, RANGEES_OFFERTES);
  vue.rangees = TRY(collecter_idees(rangees));
  // With filed ideas 1 to 40 the query gives 40 down to 11, and this makes it 11 up to 40.
  std::reverse(vue.rangees.begin(), vue.rangees.end());
  return vue;
}

// The pointer leads into the view itself, so it is valid only while the view lives and its vectors
// are left unchanged.
const EtapeParcours* etape_de(const VueParcours& vue, std::string_view cle) {
  for (const auto& ch : vue.chapitres)
    for (const auto& e : ch.etapes)
      if (e.cle == cle) return &e;
  return nullptr;
}

}  // namespace zarn
