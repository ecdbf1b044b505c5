#include "serveur/bord/bord.hpp"

#include <array>
#include <string_view>
#include <utility>

#include "serveur/campagne/etat.hpp"
#include "serveur/idees/listes.hpp"
#include "serveur/idees/seance.hpp"
#include "types/json_direct.hpp"
#include "types/lecons.hpp"

namespace zarn::bord {

namespace {

// Every status but propose and ecarte (the column allows six), named so that each is a range of
// the (manga, status) index counted without reading the status of every idea.
constexpr const char* SQL_IDEES =
    "SELECT COUNT(*) FROM idee WHERE manga_id = ?1 AND statut IN ('carnet', 'brouillon', 'canon', 'reserve')";
constexpr const char* SQL_FICHES = "SELECT COUNT(*) FROM fiche WHERE manga_id = ?1";
constexpr const char* SQL_SEANCES = "SELECT COUNT(*) FROM seance WHERE manga_id = ?1 AND etat = 'fermee'";
constexpr const char* SQL_DERNIERE =
    "SELECT id, jour FROM seance WHERE manga_id = ?1 AND etat = 'fermee'\n"
    "ORDER BY id DESC LIMIT 1";
constexpr const char* SQL_IDEES_SEANCE = "SELECT texte FROM idee WHERE seance_id = ?1 ORDER BY id";
// The kept ideas as three ranges of one status each, merged from their index in id order: the
// five newest are reached without sorting every idea of the project.
#define RECENTS_DE(statut) "SELECT id, texte, fiche_id FROM idee WHERE manga_id = ?1 AND statut = '" statut "'"
constexpr const char* SQL_RECENTS =
    "SELECT i.texte, f.nom, f.id FROM (" RECENTS_DE("brouillon") " UNION ALL " RECENTS_DE("canon") " UNION ALL " RECENTS_DE(
        "reserve") " ORDER BY id DESC LIMIT 5) i\n"
                   "LEFT JOIN fiche f ON f.id = i.fiche_id ORDER BY i.id DESC";
#undef RECENTS_DE
// The reserve is counted, and only its newest texts are read: it may hold thousands of ideas.
constexpr const char* SQL_RESERVE = "SELECT COUNT(*) FROM idee WHERE manga_id = ?1 AND statut = 'reserve'";
constexpr const char* SQL_TEXTES_RESERVE =
    "SELECT texte FROM idee WHERE manga_id = ?1 AND statut = 'reserve' ORDER BY id DESC LIMIT ?2";

constexpr std::size_t LIGNES_DERNIERE = 3;
constexpr std::size_t TEXTES_RESERVE = 3;

struct LignePoint {
  std::string_view cle;
  std::string_view etiquette;
};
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
  std::uint64_t rang = 0;
  for (const auto& ch : chapitres)
    for (const auto& e : ch.etapes) {
      ++rang;
      if (e.cle == cle) return {&e, rang};
    }
  return {nullptr, 0};
}

Resultat<std::optional<DerniereSeance>> derniere_seance(Connexion& c, std::int64_t manga_id) {
  auto& st = c.preparer(SQL_DERNIERE);
  st.bind(1, manga_id);
  if (!st.executeStep()) return std::nullopt;
  const std::int64_t seance_id = st.getColumn(0).getInt64();
  DerniereSeance d{st.getColumn(1).getString(), 0, {}};
  st.reset();
  auto& idees = c.preparer(SQL_IDEES_SEANCE);
  idees.bind(1, seance_id);
  while (idees.executeStep()) {
    if (d.lignes.size() < LIGNES_DERNIERE) d.lignes.push_back(idees.getColumn(0).getString());
    ++d.idees;
  }
  return d;
}

Resultat<std::vector<Recent>> idees_recentes(Connexion& c, std::int64_t manga_id) {
  auto& st = c.preparer(SQL_RECENTS);
  st.bind(1, manga_id);
  std::vector<Recent> recents;
  while (st.executeStep()) {
    Recent& r = recents.emplace_back();
    r.texte = st.getColumn(0).getString();
    if (const auto nom = st.getColumn(1); !nom.isNull()) r.fiche = nom.getString();
    if (const auto id = st.getColumn(2); !id.isNull()) r.fiche_id = id.getInt64();
  }
  return recents;
}

Resultat<std::vector<std::string>> textes_reserve(Connexion& c, std::int64_t manga_id) {
  auto& st = c.preparer(SQL_TEXTES_RESERVE);
  st.bind(1, manga_id);
  st.bind(2, static_cast<std::int64_t>(TEXTES_RESERVE));
  std::vector<std::string> textes;
  while (st.executeStep()) textes.push_back(st.getColumn(0).getString());
  return textes;
}

}  // namespace

void ecrire_json(std::string& s, const DerniereSeance& d) {
  ecrire_champ(s, "{\"jour\":", d.jour);
  ecrire_champ(s, ",\"idees\":", d.idees);
  ecrire_champ(s, ",\"lignes\":", d.lignes);
  s += '}';
}

void ecrire_json(std::string& s, const ChapitreBord& ch) {
  ecrire_champ(s, "{\"numero\":", ch.numero);
  ecrire_champ(s, ",\"titre\":", ch.titre);
  ecrire_champ(s, ",\"ouvert\":", ch.ouvert);
  ecrire_champ(s, ",\"fait\":", ch.fait);
  ecrire_champ(s, ",\"etapes\":", ch.etapes);
  s += '}';
}

void ecrire_json(std::string& s, const PointImportant& p) {
  ecrire_champ(s, "{\"etiquette\":", p.etiquette);
  ecrire_champ(s, ",\"texte\":", p.texte);
  ecrire_champ(s, ",\"rang\":", p.rang);
  s += '}';
}

void ecrire_json(std::string& s, const QuestionOuverte& q) {
  ecrire_champ(s, "{\"rang\":", q.rang);
  ecrire_champ(s, ",\"etape\":", q.etape);
  ecrire_champ(s, ",\"question\":", q.question);
  s += '}';
}

void ecrire_json(std::string& s, const Recent& r) {
  ecrire_champ(s, "{\"texte\":", r.texte);
  ecrire_champ(s, ",\"fiche\":", r.fiche);
  ecrire_champ(s, ",\"fiche_id\":", r.fiche_id);
  s += '}';
}

void ecrire_json(std::string& s, const Chiffres& c) {
  ecrire_champ(s, "{\"idees\":", c.idees);
  ecrire_champ(s, ",\"fiches\":", c.fiches);
  ecrire_champ(s, ",\"seances\":", c.seances);
  s += '}';
}

void ecrire_json(std::string& s, const TableauDeBord& t) {
  ecrire_champ(s, "{\"derniere\":", t.derniere);
  ecrire_champ(s, ",\"prochaine\":", t.prochaine);
  ecrire_champ(s, ",\"chapitres\":", t.chapitres);
  ecrire_champ(s, ",\"points\":", t.points);
  ecrire_champ(s, ",\"questions\":", t.questions);
  ecrire_champ(s, ",\"recents\":", t.recents);
  ecrire_champ(s, ",\"reserve\":", t.reserve);
  ecrire_champ(s, ",\"chiffres\":", t.chiffres);
  s += '}';
}

std::vector<PointImportant> points_importants(const std::vector<ChapitreParcours>& chapitres) {
  std::vector<PointImportant> points;
  for (const auto& ligne : POINTS) {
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
    if (!e.ouverte || e.jauge != Jauge::Vide) continue;
    if (const auto q = premiere_question(chapitres, e.rang)) questions.push_back({e.rang, e.titre, std::string(*q)});
  }
  return questions;
}

std::vector<ChapitreBord> chapitres_du_bord(const std::vector<ChapitreParcours>& chapitres,
                                            const std::vector<EtapeBord>& etapes) {
  std::vector<ChapitreBord> bord;
  auto suite = etapes.begin();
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
  TRY(lire_manga(c, manga_id));
  const std::vector<ChapitreParcours> chapitres = TRY(chapitres_parcours(c, manga_id));
  const auto ouverte = TRY(lire_seance_ouverte(c, manga_id));
  SituationBord situation;
  if (ouverte) situation.carnet = TRY(idees_ou(c, IdeesOu::CarnetDeSeance, ouverte->id)).size();
  situation.reserve = TRY(compter_lignes(c, SQL_RESERVE, manga_id));

  TableauDeBord t;
  t.chiffres.idees = TRY(compter_lignes(c, SQL_IDEES, manga_id));
  t.chiffres.fiches = TRY(compter_lignes(c, SQL_FICHES, manga_id));
  t.chiffres.seances = TRY(compter_lignes(c, SQL_SEANCES, manga_id));
  situation.idees = t.chiffres.idees;
  t.idees_en_reserve = situation.reserve;

  const auto etapes = etapes_du_bord(chapitres);
  t.points = points_importants(chapitres);
  t.questions = questions_ouvertes(chapitres, etapes);
  t.chapitres = chapitres_du_bord(chapitres, etapes);
  t.derniere = TRY(derniere_seance(c, manga_id));
  t.prochaine = prochaine_etape(situation, chapitres, etapes);
  t.recents = TRY(idees_recentes(c, manga_id));
  t.reserve = TRY(textes_reserve(c, manga_id));
  return t;
}

}  // namespace zarn::bord
