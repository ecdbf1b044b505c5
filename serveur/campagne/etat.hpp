#pragma once
// The campaign state of one day, derived afresh at every request from the answers, the marks,
// the guided-path steps, the project's contents, the words written per day and the daily goal.
// Nothing of it is stored or kept between requests.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "noyau/base/connexion.hpp"
#include "serveur/scenes/scene.hpp"
#include "types/campagne.hpp"
#include "types/enumerations.hpp"
#include "types/json.hpp"
#include "types/json_enregistrement.hpp"

namespace zarn {

enum class EtatDeMission : std::uint8_t { AFaire, Faite, Passee };
template <>
struct TableCles<EtatDeMission> {
  static constexpr std::string_view nom = "etat_de_mission";
  static constexpr std::array<std::string_view, 3> cles{"a_faire", "faite", "passee"};
};

enum class GenreBut : std::uint8_t { Mots, Missions };
template <>
struct TableCles<GenreBut> {
  static constexpr std::string_view nom = "genre_but";
  static constexpr std::array<std::string_view, 2> cles{"mots", "missions"};
};

// The daily goal: words written, or missions completed, in a day.
struct But {
  GenreBut genre = GenreBut::Mots;
  std::uint32_t valeur = 200;
};

struct EtatMission {
  std::string_view cle;
  EtatDeMission etat = EtatDeMission::AFaire;
  std::vector<std::string> reponses;  // a question mission: one text per question, "" when unanswered
  std::optional<std::pair<std::uint64_t, std::uint64_t>> compte;  // a counted mission: (progress, target)
  bool par_l_ancien = false;                                      // done only through the guided story path
};

struct EtatMonde {
  std::uint64_t numero = 0;
  bool ouvert = false;
  std::uint64_t faites = 0;  // done or skipped
  std::uint64_t total = 0;
  std::vector<EtatMission> missions;
};

struct Jour {
  But but;
  std::uint32_t mots = 0;
  std::uint32_t missions = 0;
  bool atteint = false;
  std::uint32_t serie = 0;
  bool repos_pris = false;  // the streak used a forgiven day within the last six days
};

struct EtatCampagne {
  std::vector<EtatMonde> mondes;
  std::optional<std::string> prochaine;
  Jour jour;
};

void champs_json(EcrivainJson& e, const But& b);
// compte: [progress, target], or null for a question mission.
void champs_json(EcrivainJson& e, const EtatMission& m);
void champs_json(EcrivainJson& e, const EtatMonde& m);
void champs_json(EcrivainJson& e, const Jour& jour);
void champs_json(EcrivainJson& ecr, const EtatCampagne& e);

// The state of `jour` (the author's day, AAAA-MM-JJ). Introuvable before a day that does not read.
Resultat<EtatCampagne> charger_etat_campagne(Connexion& c, std::int64_t manga_id, std::string_view jour);

// The goal, the words and missions of the day, and the streak. The day's rows are found under
// its key (cle_jour), and the streak is anchored on the day the text itself names (a key such
// as "+2024-+1-0" need not read back as a day).
Resultat<Jour> calculer_jour_campagne(Connexion& c, std::int64_t manga_id, std::string_view jour);

// The streak ending on `aujourdhui` among the goal days: today counts when met, an unmet today
// breaks nothing, and missed days are forgiven when at least seven days apart.
struct Serie {
  std::uint32_t serie = 0;
  bool repos_pris = false;
};
Serie calculer_serie(const std::set<std::int64_t>& jours_atteints, std::int64_t aujourdhui);

// What a counted mission counts in the project, up to `plafond` (what the mission asks): the
// scenes are read one at a time and no further than needed.
Resultat<std::uint64_t> compter_contenu_projet(Connexion& c, std::int64_t manga_id, VerificationMission mesure,
                                               std::uint64_t plafond);
// The first column of the first row of `sql` (bound ?1 = manga_id); a negative count gives 0.
Resultat<std::uint64_t> compter_lignes(Connexion& c, const char* sql, std::int64_t manga_id);

}  // namespace zarn
