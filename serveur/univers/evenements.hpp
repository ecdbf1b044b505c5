#pragma once
// Dated events of a world, each optionally tied to one lore sheet of the manga, with the account
// the world tells and the truth only the author knows. Years are stored as given.
#include <cstdint>
#include <optional>
#include <string>

#include <tl/expected.hpp>

#include "noyau/base/connexion.hpp"
#include "serveur/univers/univers.hpp"
#include "types/json.hpp"

namespace zarn::univers {

struct NouvelEvenement {
  std::int64_t annee = 0;
  std::string titre;
  std::optional<std::int64_t> fiche_id;
  std::optional<std::int64_t> fin;
  std::string recit;
  std::string verite;
};
// An object, or the array [annee, titre, fiche_id?, fin?, recit?, verite?].
tl::expected<NouvelEvenement, std::string> lire_nouvel_evenement(const json::Json& j);

// The cleaned title; then the named sheet must be one of the manga's.
Resultat<std::string> valider_evenement_lore(Connexion& c, std::int64_t manga_id, const NouvelEvenement& e);

Resultat<Univers> creer_evenement_lore(Connexion& c, std::int64_t manga_id, const NouvelEvenement& e);
Resultat<Univers> changer_evenement_lore(Connexion& c, std::int64_t manga_id, std::int64_t evenement_id,
                                         const NouvelEvenement& e);
Resultat<Univers> retirer_evenement_lore(Connexion& c, std::int64_t manga_id, std::int64_t evenement_id);

}  // namespace zarn::univers
