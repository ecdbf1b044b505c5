#pragma once
// The author's answers to mission questions and marks on missions, the daily goal, and the two
// helpers through which the workshop's hero heart lives in campaign answers.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "serveur/campagne/etat.hpp"

namespace zarn {

struct NouvelleReponse {
  std::string mission;
  std::uint64_t question = 0;  // from 0
  std::string texte;
  std::string jour;
};

struct Marque {
  std::string mission;
  EtatDeMission etat = EtatDeMission::AFaire;
  std::string jour;
};

tl::expected<NouvelleReponse, std::string> nouvelle_reponse_depuis_json(const json::Json& corps);
tl::expected<Marque, std::string> marque_depuis_json(const json::Json& corps);
// {"but": {"genre", "valeur"}}
tl::expected<But, std::string> reglage_but_depuis_json(const json::Json& corps);

// Saves one answer (trimmed, at most 4000 characters; empty removes it) and marks the mission
// done, on the day given, once all its questions are answered. Nests in the caller's
// transaction (the workshop's hearts call it inside theirs).
Resultat<EtatCampagne> repondre_mission(Connexion& c, std::int64_t manga_id, const NouvelleReponse& reponse);

// Stores the mark (a_faire removes it) with the day given.
Resultat<EtatCampagne> marquer_mission(Connexion& c, std::int64_t manga_id, const Marque& marque);

// Stores the goal, its value bounded to 1..100000, once the day is known to read.
Resultat<EtatCampagne> regler_but(Connexion& c, std::int64_t manga_id, std::string_view jour, But but);

Resultat<std::uint64_t> compter_reponses_mission(Connexion& c, std::int64_t manga_id, std::string_view mission);

// Trimmed, then its first 4000 characters.
std::string borner_texte_4000(std::string_view texte);

// The campaign answer that holds a field of the hero's heart.
struct CaseCampagne {
  std::string_view mission;
  std::uint64_t question;
  bool operator==(const CaseCampagne&) const = default;
};
std::optional<CaseCampagne> case_campagne_du_coeur(std::string_view champ);

}  // namespace zarn
