#pragma once
// The structure coach: one to three short lines of help on a mission, from the author's own
// model account, with what the project already holds as context. It writes nothing.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "noyau/base/base.hpp"
#include "noyau/base/lectures.hpp"
#include "serveur/ia/discussion.hpp"
#include "types/enumerations.hpp"
#include "types/json.hpp"
#include "types/json_enregistrement.hpp"

namespace zarn {

enum class GenreCoach : std::uint8_t { Question, Piste, Verifier };
template <>
struct TableCles<GenreCoach> {
  static constexpr std::string_view nom = "genre_coach";
  static constexpr std::array<std::string_view, 3> cles{"question", "piste", "verifier"};
};

struct DemandeCoach {
  std::string mission;  // a catalogue key
  std::string reponse;  // the author's answer so far (may be empty)
  GenreCoach genre = GenreCoach::Question;
  std::string question;  // the question the interface shows
};
tl::expected<DemandeCoach, std::string> demande_coach_depuis_json(const json::Json& corps);

struct ReponseCoach {
  std::vector<std::string> lignes;
  bool par_l_ia = true;
};
void champs_json(EcrivainJson& e, const ReponseCoach& r);

struct ContexteCoach {
  MangaLu manga;
  std::string texte;  // lines ending with a line break; empty when the project holds nothing yet
};
// Answers, then up to 30 scenes, then workshop items, within 5000, 7000 and 9000 bytes.
Resultat<ContexteCoach> rassembler_contexte_coach(Connexion& c, std::int64_t manga_id);

// The system and user messages; `langue` adds the reply-language line when it is not French.
std::vector<MessageIa> messages_coach(const ContexteCoach& contexte, const DemandeCoach& demande,
                                      std::string_view langue);

// The reply's lines, cleaned and cut to the kind's limits; Agent("réponse vide") when none.
Resultat<std::vector<std::string>> lire_reponse_coach(std::string_view reponse, GenreCoach genre);

// The author's own account, asked for only once the mission is known (null: none linked).
using SourceDiscussion = std::function<DiscussionPartagee()>;

// Mission (404), account (503), context under the lock, then the model call with the lock
// released.
Resultat<ReponseCoach> demander_coach(const BasePartagee& base, const SourceDiscussion& source, std::int64_t manga_id,
                                      const DemandeCoach& demande, std::string_view langue);

}  // namespace zarn
