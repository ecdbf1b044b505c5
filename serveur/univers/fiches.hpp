#pragma once
// Creating, changing and removing lore sheets. A sheet's kind is set at creation and never
// changes; its answers keep only the questions of that kind.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "noyau/base/connexion.hpp"
#include "serveur/univers/univers.hpp"
#include "types/json.hpp"

namespace zarn::univers {

struct NouvelleFicheLore {
  GenreLore genre = GenreLore::Lieu;
  std::string nom;
};
// {genre, nom} or [genre, nom]; an unknown kind text is a place.
tl::expected<NouvelleFicheLore, std::string> lire_nouvelle_fiche(const json::Json& j);

struct ChangementLore {
  std::string nom;
  std::string resume;
  Reponses champs;
  std::string secret;
  std::uint8_t couleur = 0;
  // The sheet as the screen read it: a change over a sheet changed since is refused
  // (ChangeAilleurs, nothing written). None (the agent): written over what is stored.
  std::optional<std::string> version;
};
// Every key required, the version the screen read included; `champs` an object of texts (read
// where its repeated keys keep the last).
tl::expected<ChangementLore, std::string> lire_changement_lore(const json::Json& j);
// The objects of that body whose repeated keys keep their last value: its `champs`.
json::Doublons doublons_changement_lore(std::string_view chemin);

// Trimmed and cut to 120 characters; a blank name is refused.
Resultat<std::string> nom_de_fiche_lore(std::string_view nom);

Resultat<FicheLore> creer_fiche_lore(Connexion& c, std::int64_t manga_id, const NouvelleFicheLore& nouvelle);
Resultat<FicheLore> changer_fiche_lore(Connexion& c, std::int64_t manga_id, std::int64_t fiche_id,
                                       const ChangementLore& changement);
// Deletes the sheet (its links go with it, its events and workshop places lose it) and clears
// the map's pointers to it, all or nothing (a savepoint inside a caller's transaction); answers
// the world.
Resultat<Univers> retirer_fiche_lore(Connexion& c, std::int64_t manga_id, std::int64_t fiche_id);

// The place sheet of that name (SQLite's trim and ASCII lower-casing, the lowest id first),
// created with its defaults when there is none. For the writing workshop's places.
Resultat<std::int64_t> trouver_ou_creer_lieu(Connexion& c, std::int64_t manga_id, std::string_view nom);

}  // namespace zarn::univers
