#pragma once
// The guided path as the author sees it: five chapters of steps from the lesson table, which are
// open and done, how full each step is, its answers, the project's sheets and the latest filed
// ideas that can be attached. Nothing of it is stored: it is derived on every load from the
// answer links and the status of their ideas.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "noyau/base/connexion.hpp"
#include "noyau/base/lectures.hpp"
#include "noyau/erreur.hpp"
#include "serveur/communs/fiches.hpp"
#include "types/json_enregistrement.hpp"

namespace zarn {

enum class Jauge : std::uint8_t { Vide, Commencee, Solide };
template <>
struct TableCles<Jauge> {
  static constexpr std::string_view nom = "jauge";
  static constexpr std::array<std::string_view, 3> cles{"vide", "commencee", "solide"};
};
// 0 answers: vide; 1: commencee; more: solide.
Jauge jauge_de(std::size_t reponses);

struct ReponseParcours {
  Idee idee;
  std::optional<std::uint64_t> question;  // the question answered; none for a click attachment
  std::optional<std::string> fiche;       // the name of the idea's sheet
};

struct EtapeParcours {
  std::string_view cle;
  Jauge jauge = Jauge::Vide;
  bool ouverte = false;
  std::vector<ReponseParcours> reponses;  // in the order the links were stored
};

struct ChapitreParcours {
  unsigned numero = 0;
  bool ouvert = false;
  bool fait = false;
  std::vector<EtapeParcours> etapes;
};

struct VueParcours {
  MangaLu manga;
  std::vector<ChapitreParcours> chapitres;
  unsigned faits = 0;
  std::vector<Fiche> fiches;
  std::vector<Idee> rangees;  // the 30 newest filed ideas, oldest of them first
};

// {"idee","question","fiche"}
void champs_json(EcrivainJson& e, const ReponseParcours& r);
// {"cle","jauge","ouverte","reponses"}
void champs_json(EcrivainJson& ecr, const EtapeParcours& e);
// {"numero","ouvert","fait","etapes"}
void champs_json(EcrivainJson& e, const ChapitreParcours& ch);
// {"manga","chapitres","faits","fiches","rangees"}
void champs_json(EcrivainJson& e, const VueParcours& vue);

inline constexpr std::int64_t RANGEES_OFFERTES = 30;

// Only reads; inside a transaction it sees the transaction's own changes.
Resultat<VueParcours> charger_parcours(Connexion& c, std::int64_t manga_id);
// The same chapters and steps (gauges, open and done ones), each step holding only its newest
// answer: what the dashboard and the project's summary show, without reading every answer's idea,
// the sheets or the filed ideas.
Resultat<std::vector<ChapitreParcours>> chapitres_parcours(Connexion& c, std::int64_t manga_id);
// How many chapters of the path are done.
unsigned chapitres_faits(const std::vector<ChapitreParcours>& chapitres);
// The step of that key, or nothing when no step has it.
const EtapeParcours* etape_de(const VueParcours& vue, std::string_view cle);

}  // namespace zarn
