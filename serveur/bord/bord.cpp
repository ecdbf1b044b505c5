/*
 * Derives the dashboard of one manga from the database and writes it as JSON. The guided path is
 * loaded once as chapters, then flattened into a list of steps; the key points, open questions,
 * chapter gauges and next step are all computed from these two in memory. The last session, the
 * newest ideas and the reserve come from their own statements. A step is referred to by its rang,
 * its place along the whole path, so the flat list must keep the path's order.
 */
#include "serveur/bord/bord.hpp"

#include <array>
#include <string_view>
#include <utility>

#include "noyau/base/ligne.hpp"
#include "serveur/campagne/etat.hpp"
#include "serveur/idees/comptes.hpp"
#include "serveur/idees/listes.hpp"
#include "serveur/idees/seance.hpp"
#include "types/json_direct.hpp"
#include "types/lecons.hpp"

namespace zarn::bord {

namespace {

constexpr const char* SQL_FICHES = "SELECT COUNT(*) FROM fiche WHERE manga_id = ?1";
constexpr const char* SQL_SEANCES = "SELECT COUNT(*) FROM seance WHERE manga_id = ?1 AND etat = 'fermee'";
// The last session is the closed one with the highest id; its day plays no part in the choice.
constexpr const char* SQL_DERNIERE =
    "SELECT id, jour FROM seance WHERE manga_id = ?1 AND etat = 'fermee'\n"
    "ORDER BY id DESC LIMIT 1";
constexpr const char* SQL_IDEES_SEANCE = "SELECT texte FROM idee WHERE seance_id = ?1 ORDER BY id";
// The kept ideas as three ranges of one status each, merged from their index in id order: the
// five newest are reached without sorting every idea of the project.
#define RECENTS_DE(statut) "SELECT id, texte, fiche_id FROM idee WHERE manga_id = ?1 AND statut = '" statut "'"
// The limit applies before the join, so at most five sheets are looked up. The outer ORDER BY
// repeats the order because a join does not promise to keep it, and the LEFT JOIN keeps ideas that
// have no sheet.
constexpr const char* SQL_RECENTS =
    "SELECT i.texte, f.nom, f.id FROM (" RECENTS_DE("brouillon") " UNION ALL " RECENTS_DE("canon") " UNION ALL " RECENTS_DE(
        "reserve") " ORDER BY id DESC LIMIT 5) i\n"
                   "LEFT JOIN fiche f ON f.id = i.fiche_id ORDER BY i.id DESC";
#undef RECENTS_DE
// Only the reserve's newest texts are read (its count is kept): it may hold thousands of ideas.
constexpr const char* SQL_TEXTES_RESERVE =
    "SELECT texte FROM idee WHERE manga_id = ?1 AND statut = 'reserve' ORDER BY id DESC LIMIT ?2";

constexpr std::size_t LIGNES_DERNIERE = 3;
constexpr std::size_t TEXTES_RESERVE = 3;

struct LignePoint {
  std::string_view cle;
  std::string_view etiquette;
};
// This order is the order of the points in the reply. Each key must equal the `cle` of a step of
// the path: a key that no step has simply yields no point.
constexpr std::array<LignePoint, 6> POINTS{{
    {"heros.faiblesse", "La faiblesse du héros"},
    {"heros.desir", "Ce qu'il veut"},
    {"autres.adversaire", "L'adversaire"},
    {"monde.prix", "Le prix du pouvoir"},
    {"histoire.revelation", "La révélation"},
    {"histoire.equilibre", "La fin"},
}};

// The first step of that key along the path, with its rang; null when no step has it.
std::pair<const EtapeParcours*, std::uint64_t> premiere_etape_de(const std::vector<ChapitreParcours>& chapitres,
                                                                 std::string_view cle) {
  // The rang starts at 1 and runs on from one chapter to the next: if the first chapter has three
  // steps, the second step of the next one has rang 5.
  std::uint64_t rang = 0;
  for (const auto& ch : chapitres)
    for (const auto& e : ch.etapes) {
      ++rang;
      if (e.cle == cle) return {&e, rang};
    }
  return {nullptr, 0};
}

// Empty, and not an error, when the manga has no closed session yet.
Resultat<std::optional<DerniereSeance>> derniere_seance(Connexion& c, std::int64_t manga_id) {
  auto& st = c.preparer(SQL_DERNIERE);
  const RemiseAZero raz(st);
  st.bind(1, manga_id);
  if (!st.executeStep()) return std::nullopt;
  auto [seance_id, jour] = TRY((lire_ligne<std::int64_t, std::string>(st)));
  DerniereSeance d{std::move(jour), 0, {}};
  // The id and the day are already held in local values, so this statement can be reset before the
  // session's ideas are read.
  st.reset();
  auto& idees = c.preparer(SQL_IDEES_SEANCE);
  const RemiseAZero raz_idees(idees);
  idees.bind(1, seance_id);
  while (idees.executeStep()) {
    // Every row is counted but only the first three texts are kept: a session of seven ideas gives
    // `idees` 7 and three lines. The loop must therefore run to the end, even once the lines are
    // full.
    if (d.lignes.size() < LIGNES_DERNIERE) d.lignes.push_back(TRY(lire_ligne_seule<std::string>(idees)));
    ++d.idees;
  }
  return d;
}

Resultat<std::vector<Recent>> idees_recentes(Connexion& c, std::int64_t manga_id) {
  auto& st = c.preparer(SQL_RECENTS);
  const RemiseAZero raz(st);
  st.bind(1, manga_id);
  std::vector<Recent> recents;
  while (st.executeStep()) {
    // The name and id of the sheet are both read as nullable, since the LEFT JOIN gives null for
    // an idea without one.
    auto [texte, fiche, fiche_id] = TRY((lire_ligne<std::string, TexteNul, EntierNul>(st)));
    recents.push_back({std::move(texte), std::move(fiche), fiche_id});
  }
  return recents;
}

Resultat<std::vector<std::string>> textes_reserve(Connexion& c, std::int64_t manga_id) {
  auto& st = c.preparer(SQL_TEXTES_RESERVE);
  const RemiseAZero raz(st);
  st.bind(1, manga_id);
  st.bind(2, static_cast<std::int64_t>(TEXTES_RESERVE));
  std::vector<std::string> textes;
  while (st.executeStep()) textes.push_back(TRY(lire_ligne_seule<std::string>(st)));
  return textes;
}

}  // namespace

void champs_json(EcrivainJson& e, const DerniereSeance& d) {
  e("jour", d.jour);
  e("idees", d.idees);
  e("lignes", d.lignes);
}

void champs_json(EcrivainJson& e, const ChapitreBord& ch) {
  e("numero", ch.numero);
  e("titre", ch.titre);
  e("ouvert", ch.ouvert);
  e("fait", ch.fait);
  e("etapes", ch.etapes);
}

void champs_json(EcrivainJson& e, const PointImportant& p) {
  e("etiquette", p.etiquette);
  e("texte", p.texte);
  e("rang", p.rang);
}

void champs_json(EcrivainJson& e, const QuestionOuverte& q) {
  e("rang", q.rang);
  e("etape", q.etape);
  e("question", q.question);
}

void champs_json(EcrivainJson& e, const Recent& r) {
  e("texte", r.texte);
  e("fiche", r.fiche);
  e("fiche_id", r.fiche_id);
}

void champs_json(EcrivainJson& e, const Chiffres& c) {
  e("idees", c.idees);
  e("fiches", c.fiches);
  e("seances", c.seances);
}

void champs_json(EcrivainJson& e, const TableauDeBord& t) {
  e("derniere", t.derniere);
  e("prochaine", t.prochaine);
  e("chapitres", t.chapitres);
  e("points", t.points);
  e("questions", t.questions);
  e("recents", t.recents);
  e("reserve", t.reserve);
  e("chiffres", t.chiffres);
}

std::vector<PointImportant> points_importants(const std::vector<ChapitreParcours>& chapitres) {
  std::vector<PointImportant> points;
  for (const auto& ligne : POINTS) {
    // A null step must be tested before its answers are read; a point whose step has no answer is
    // left out, so the result may hold fewer entries than the table.
    const auto [etape, rang] = premiere_etape_de(chapitres, ligne.cle);
    // The answers run in id order: the last is the newest.
    if (etape && !etape->reponses.empty())
      points.push_back({std::string(ligne.etiquette), etape->reponses.back().idee.texte, rang});
  }
  return points;
}

std::vector<QuestionOuverte> questions_ouvertes(const std::vector<ChapitreParcours>& chapitres,
                                                const std::vector<EtapeBord>& etapes) {
  std::vector<QuestionOuverte> questions;
  for (const auto& e : etapes) {
    // A step that is still closed, or whose gauge has left Vide, asks nothing here.
    if (!e.ouverte || e.jauge != Jauge::Vide) continue;
    // The question is looked up by rang in the chapters, so both arguments must describe the same
    // path. A lesson without a question adds no entry.
    if (const auto q = premiere_question(chapitres, e.rang)) questions.push_back({e.rang, e.titre, std::string(*q)});
  }
  return questions;
}

std::vector<ChapitreBord> chapitres_du_bord(const std::vector<ChapitreParcours>& chapitres,
                                            const std::vector<EtapeBord>& etapes) {
  std::vector<ChapitreBord> bord;
  // One iterator is shared by all the chapters and never goes back. With chapters of three and two
  // steps, the first takes entries 0 to 2 of the flat list and the second takes 3 and 4.
  auto suite = etapes.begin();
  // Chapters and lesson groups are paired by position, not by `numero`, and the pairing stops at
  // the shorter of the two, which keeps the index into GROUPES_LECONS in range.
  for (std::size_t i = 0; i < chapitres.size() && i < GROUPES_LECONS.size(); ++i) {
    const auto& ch = chapitres[i];
    ChapitreBord& b = bord.emplace_back();
    b.numero = ch.numero;
    b.titre = GROUPES_LECONS[i].titre;
    b.ouvert = ch.ouvert;
    b.fait = ch.fait;
    for (std::size_t n = 0; n < ch.etapes.size() && suite != etapes.end(); ++n) b.etapes.push_back(*suite++);
  }
  return bord;
}

Resultat<TableauDeBord> charger_bord(Connexion& c, std::int64_t manga_id) {
  // First, while no statement is under way: the kept counts can be built if they must.
  const ComptesIdees comptes = TRY(comptes_idees(c, manga_id));
  // The manga itself is not used: the call is there for its failure, which ends the load when the
  // manga does not exist.
  TRY(lire_manga(c, manga_id));
  const std::vector<ChapitreParcours> chapitres = TRY(chapitres_parcours(c, manga_id));
  const auto ouverte = TRY(lire_seance_ouverte(c, manga_id));
  SituationBord situation;
  if (ouverte) situation.carnet = TRY(idees_ou(c, IdeesOu::CarnetDeSeance, ouverte->id)).size();
  // The size of the whole reserve comes from the kept counts, because `t.reserve` holds at most
  // three texts and cannot give it.
  situation.reserve = static_cast<std::uint64_t>(comptes.total({"reserve"}));

  TableauDeBord t;
  // Kept ideas: every status but propose and ecarte (the column allows six).
  t.chiffres.idees = static_cast<std::uint64_t>(comptes.total({"carnet", "brouillon", "canon", "reserve"}));
  t.chiffres.fiches = TRY(compter_lignes(c, SQL_FICHES, manga_id));
  t.chiffres.seances = TRY(compter_lignes(c, SQL_SEANCES, manga_id));
  situation.idees = t.chiffres.idees;
  t.idees_en_reserve = situation.reserve;

  // Derived once and passed to the three functions that need it, so that the questions, the
  // chapters and the next step agree on rangs and gauges.
  const auto etapes = etapes_du_bord(chapitres);
  t.points = points_importants(chapitres);
  t.questions = questions_ouvertes(chapitres, etapes);
  t.chapitres = chapitres_du_bord(chapitres, etapes);
  t.derniere = TRY(derniere_seance(c, manga_id));
  // The situation must be complete by now: its notebook, reserve and idea counts were all filled
  // above.
  t.prochaine = prochaine_etape(situation, chapitres, etapes);
  t.recents = TRY(idees_recentes(c, manga_id));
  t.reserve = TRY(textes_reserve(c, manga_id));
  return t;
}

}  // namespace zarn::bord
