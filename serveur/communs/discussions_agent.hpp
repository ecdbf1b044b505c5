#pragma once
// Storing one exchange with the agent and the choices offered after it. garder_discussion is the
// one writer of `discussion` rows: every AI feature that keeps its exchanges stores through it.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "noyau/base/connexion.hpp"
#include "noyau/erreur.hpp"
#include "serveur/communs/choix.hpp"

namespace zarn::agent {

// The new exchange's id. The screen text is cut to 120 characters, the request and the answer to
// 4000; a blank answer is refused with "réponse vide".
Resultat<std::int64_t> garder_discussion(Connexion& c, std::int64_t manga_id, std::string_view genre,
                                         std::string_view ecran, std::string_view demande, std::string_view reponse);

// Links the action rows to the exchange they belong to.
Resultat<void> rattacher_actions(Connexion& c, std::int64_t discussion_id, const std::vector<std::int64_t>& ids);

// Writes nothing for an empty list; a replaced row forgets the choice taken before.
Resultat<void> garder_choix(Connexion& c, std::int64_t discussion_id, const std::vector<ChoixAgent>& choix);

// The screen text of an exchange; Base "aucune ligne" when the exchange does not exist.
Resultat<std::string> lire_ecran_discussion(Connexion& c, std::int64_t discussion_id);

}  // namespace zarn::agent
