#pragma once
// The dashboard of one manga, its home page: the last closed session, the one next step, the
// guided path's chapters with their gauges, what the author has settled at six key points, the
// steps still waiting for a first answer, the newest kept ideas, the reserve and three counters.
// Nothing of it is stored: every request derives it afresh, in a fixed number of statements.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "noyau/base/connexion.hpp"
#include "noyau/erreur.hpp"
#include "serveur/bord/prochaine.hpp"
#include "serveur/parcours/vue.hpp"
#include "types/json_enregistrement.hpp"

namespace zarn::bord {

using zarn::ecrire_json;
using zarn::to_json;

struct DerniereSeance {
  std::string jour;
  std::uint64_t idees = 0;          // every idea of the session, whatever its status
  std::vector<std::string> lignes;  // the texts of its first three ideas
};

struct ChapitreBord {
  std::uint64_t numero = 0;
  std::string titre;  // the lesson group's
  bool ouvert = false;
  bool fait = false;
  std::vector<EtapeBord> etapes;
};

struct PointImportant {
  std::string etiquette;
  std::string texte;  // the idea of the step's newest answer
  std::uint64_t rang = 0;
};

struct QuestionOuverte {
  std::uint64_t rang = 0;
  std::string etape;
  std::string question;  // the first question of the step's lesson
};

struct Recent {
  std::string texte;
  std::optional<std::string> fiche;
  std::optional<std::int64_t> fiche_id;
};

struct Chiffres {
  std::uint64_t idees = 0;  // neither proposed nor discarded
  std::uint64_t fiches = 0;
  std::uint64_t seances = 0;  // closed ones
};

struct TableauDeBord {
  std::optional<DerniereSeance> derniere;
  Prochaine prochaine;
  std::vector<ChapitreBord> chapitres;
  std::vector<PointImportant> points;
  std::vector<QuestionOuverte> questions;
  std::vector<Recent> recents;       // at most 5, newest first
  std::vector<std::string> reserve;  // at most 3 texts, newest first
  Chiffres chiffres;
  // Not in the reply: every idea of the reserve, which the advice of the day reports.
  std::uint64_t idees_en_reserve = 0;
};

void champs_json(EcrivainJson& e, const DerniereSeance& d);
void champs_json(EcrivainJson& e, const ChapitreBord& ch);
void champs_json(EcrivainJson& e, const PointImportant& p);
void champs_json(EcrivainJson& e, const QuestionOuverte& q);
void champs_json(EcrivainJson& e, const Recent& r);
void champs_json(EcrivainJson& e, const Chiffres& c);
// {"derniere","prochaine","chapitres","points","questions","recents","reserve","chiffres"}
void champs_json(EcrivainJson& e, const TableauDeBord& t);

// The six key points that have an answer, in the table's order.
std::vector<PointImportant> points_importants(const std::vector<ChapitreParcours>& chapitres);
// The open steps with no answer yet whose lesson asks a question, in path order.
std::vector<QuestionOuverte> questions_ouvertes(const std::vector<ChapitreParcours>& chapitres,
                                                const std::vector<EtapeBord>& etapes);
// The path's chapters paired with the lesson groups, each with its share of the flat list.
std::vector<ChapitreBord> chapitres_du_bord(const std::vector<ChapitreParcours>& chapitres,
                                            const std::vector<EtapeBord>& etapes);

// Only reads, with no transaction of its own; Introuvable for a manga that does not exist.
Resultat<TableauDeBord> charger_bord(Connexion& c, std::int64_t manga_id);

}  // namespace zarn::bord
