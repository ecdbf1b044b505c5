#pragma once
// The writes of the guided path: a filed idea attached to a step with one click or detached, and
// an answer typed to a question of a step, filed at once in a sheet. Each runs in one write
// transaction and answers with the path rebuilt inside it, before the commit; any refusal rolls
// everything back, a sheet created on the way included.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "noyau/base/connexion.hpp"
#include "noyau/erreur.hpp"
#include "serveur/communs/rangement.hpp"
#include "serveur/parcours/vue.hpp"
#include "types/json.hpp"
#include "types/lecons.hpp"

namespace zarn {

// The body of an attachment and of a detachment.
struct Rattachement {
  std::int64_t idee_id = 0;
  std::string etape;
};
tl::expected<Rattachement, std::string> lire_rattachement(const json::Json& corps);

// The body of a typed answer ("question" may be absent or null); the campaign has its own
// NouvelleReponse.
struct NouvelleReponseParcours {
  std::string etape;
  std::optional<std::uint64_t> question;
  std::string texte;
  Rangement rangement;
};
tl::expected<NouvelleReponseParcours, std::string> lire_nouvelle_reponse_parcours(const json::Json& corps);

// The step's lesson when the key is a step ("Cette étape n'existe pas.", before any read) and
// the step is open in the project's path.
Resultat<LeconTrouvee> verifier_etape_ouverte(Connexion& c, std::int64_t manga_id, std::string_view etape);
// Links the idea to the step; an existing link stays as it is, with its own question.
Resultat<void> rattacher_reponse(Connexion& c, std::int64_t manga_id, std::int64_t idee_id, std::string_view etape,
                                 std::optional<std::uint64_t> question);

// The idea must be filed in a sheet of this project.
Resultat<VueParcours> rattacher(Connexion& c, std::int64_t manga_id, const Rattachement& r);
// Introuvable when there was no such link; neither the step nor its openness is checked.
Resultat<VueParcours> detacher(Connexion& c, std::int64_t manga_id, const Rattachement& r);
// Checks in this order: blank text, step, question index, filing choice (a sheet only).
Resultat<VueParcours> repondre_etape(Connexion& c, std::int64_t manga_id, const NouvelleReponseParcours& r);

}  // namespace zarn
