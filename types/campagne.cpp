/*
 * Holds the campaign as constant tables: one array of missions per world, gathered by
 * MONDES_CAMPAGNE through spans that point into those arrays. mission_par_cle walks the worlds in
 * order and hands back references into the same tables. Nothing is built or changed at run time,
 * so these references stay valid for the whole program.
 */
#include "types/campagne.hpp"

namespace zarn {

namespace {

using V = VerificationMission;
// In the first column it marks a question mission; in the last, a mission without a lesson. Only
// question missions carry a lesson key here.
constexpr std::nullopt_t aucune = std::nullopt;

constexpr std::array<Mission, 4> PREMISSE{{
    {aucune, 3, 0, "premisse.phrase", aucune},
    {aucune, 2, 0, "premisse.unique", aucune},
    {aucune, 3, 0, "premisse.conflit", aucune},
    {aucune, 2, 0, "premisse.changement", aucune},
}};

constexpr std::array<Mission, 7> ETAPES{{
    {aucune, 3, 0, "etapes.faiblesse", "heros.faiblesse"},
    {aucune, 2, 0, "etapes.desir", "heros.desir"},
    {aucune, 3, 0, "etapes.adversaire", "autres.adversaire"},
    {aucune, 2, 0, "etapes.plan", "histoire.plan"},
    {aucune, 2, 0, "etapes.combat", "histoire.bataille"},
    {aucune, 2, 0, "etapes.revelation", "histoire.revelation"},
    {aucune, 2, 0, "etapes.equilibre", "histoire.equilibre"},
}};

// Two missions may count the same thing with different thresholds: one character fulfils
// reseau.heros, while reseau.fiches needs three.
constexpr std::array<Mission, 5> RESEAU{{
    {V::Personnages, 1, 0, "reseau.heros", aucune},
    {aucune, 3, 0, "reseau.roles", "autres.allie"},
    {aucune, 2, 0, "reseau.miroirs", aucune},
    {V::Personnages, 3, 0, "reseau.fiches", aucune},
    {V::Relations, 2, 0, "reseau.liens", aucune},
}};

constexpr std::array<Mission, 5> MORAL{{
    {aucune, 2, 0, "moral.valeur", aucune},
    {aucune, 2, 0, "moral.choix", aucune},
    {aucune, 2, 0, "moral.monde", "monde.regles"},
    {V::FichesUnivers, 1, 1, "moral.univers", aucune},
    {aucune, 2, 0, "moral.symboles", aucune},
}};

constexpr std::array<Mission, 5> INTRIGUE{{
    {aucune, 3, 0, "intrigue.revelations", aucune},
    {V::PartiesArcs, 1, 2, "intrigue.decoupage", aucune},
    {V::Chapitres, 3, 2, "intrigue.chapitres", aucune},
    {V::Scenes, 5, 3, "intrigue.scenes", aucune},
    {V::ScenesDetaillees, 3, 3, "intrigue.detail", aucune},
}};

constexpr std::array<Mission, 4> ECRITURE{{
    {V::ScenesEcrites, 1, 3, "ecriture.premiere", aucune},
    {V::ScenesEcrites, 3, 3, "ecriture.trois", aucune},
    {aucune, 3, 0, "ecriture.relire", aucune},
    {aucune, 2, 0, "ecriture.dialogues", aucune},
}};

}  // namespace

// Each span takes its length from its array, so a mission added to a world needs no change here.
// numero is the position counted from 1.
constinit const std::array<MondeCampagne, 6> MONDES_CAMPAGNE{{
    {"premisse", "種", PREMISSE, 1},
    {"etapes", "道", ETAPES, 2},
    {"reseau", "絆", RESEAU, 3},
    {"moral", "義", MORAL, 4},
    {"intrigue", "筋", INTRIGUE, 5},
    {"ecriture", "筆", ECRITURE, 6},
}};

std::optional<MissionTrouvee> mission_par_cle(std::string_view cle) {
  for (const auto& monde : MONDES_CAMPAGNE) {
    for (const auto& mission : monde.missions) {
      // Both loops bind by reference: a copied loop variable would leave MissionTrouvee referring
      // to an object that is gone after the return.
      if (mission.cle == cle) return MissionTrouvee{monde, mission};
    }
  }
  return std::nullopt;
}

}  // namespace zarn
