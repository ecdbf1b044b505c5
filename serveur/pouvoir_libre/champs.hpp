#pragma once
// The sheet fields of a system's free-form tree, and the templates that add levels, top-level
// rubriques and fields at once.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "noyau/base/connexion.hpp"
#include "serveur/pouvoir_libre/op_libre.hpp"

namespace zarn {

inline constexpr std::size_t CHAMPS_MAX = 24;
inline constexpr std::size_t OPTIONS_MAX = 40;

// The first 40 non-blank options, each trimmed and cut to 120 characters, one per line.
std::string normaliser_options(const std::vector<std::string>& options);
// The new field's key, unique in the system (a second "Puissance" gets puissance_2). The caller
// checks the system; Refuse for a blank name or a 25th field.
Resultat<std::string> ajouter_champ(Connexion& c, std::int64_t systeme_id, std::string_view nom, GenreChamp sorte);
// Levels (when the list is not empty), then the top-level rubriques and the fields whose names
// the system does not have yet. The caller checks the system.
Resultat<void> appliquer_modele(Connexion& c, std::int64_t systeme_id, const op_libre::Modele& modele);

// The field edits of the free-form route, each checking that the field is the manga's.
Resultat<void> ajouter_champ_libre(Connexion& c, std::int64_t manga_id, const op_libre::AjouterChamp& op);
Resultat<void> changer_champ_libre(Connexion& c, std::int64_t manga_id, const op_libre::ChangerChamp& op);
Resultat<void> deplacer_champ_libre(Connexion& c, std::int64_t manga_id, const op_libre::DeplacerChamp& op);
Resultat<void> retirer_champ_libre(Connexion& c, std::int64_t manga_id, const op_libre::RetirerChamp& op);

}  // namespace zarn
