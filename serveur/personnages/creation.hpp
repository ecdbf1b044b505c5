#pragma once
// Creating parts, arcs and chapters at the end of their scope, for the story map and the agent's
// tools, and the title rule shared with the characters screen. Each gives the new element's id;
// the caller reloads the view it answers with on the same locked connection.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "noyau/base/connexion.hpp"
#include "noyau/erreur.hpp"

namespace zarn {

inline constexpr std::size_t TITRE_MAX = 160;

// Titles for callers that create an element without one (the agent's tools).
inline constexpr std::string_view TITRE_NOUVELLE_PARTIE = "Nouvelle partie";
inline constexpr std::string_view TITRE_NOUVEL_ARC = "Nouvel arc";
inline constexpr std::string_view TITRE_NOUVEAU_CHAPITRE = "Nouveau chapitre";

// What "Donne un titre à {}." is filled with for each kind of element.
inline constexpr std::string_view CETTE_PARTIE = "cette partie";
inline constexpr std::string_view CET_ARC = "cet arc";
inline constexpr std::string_view CE_CHAPITRE = "ce chapitre";

// Trimmed of Unicode white space; Refuse "Donne un titre à {element}." when nothing is left;
// then cut to its first `max` characters when a maximum is given (the cut is not trimmed again).
Resultat<std::string> titre_valide(std::string_view titre, std::string_view element,
                                   std::optional<std::size_t> max = TITRE_MAX);

// The inserts both screens share, once their checks are made: a chapter last of its arc, an arc
// last of the top level. Each gives the new row's id.
std::int64_t inserer_chapitre_en_fin(Connexion& c, std::int64_t arc_id, const std::string& titre);
Resultat<std::int64_t> inserer_arc_en_haut(Connexion& c, std::int64_t manga_id, const std::string& titre);

// The body of the chapter appended from the story map: no arc means the last arc of the story.
struct ChapitreAuBout {
  std::optional<std::int64_t> arc_id;
  std::string titre;
};

// Checks run in this order: the manga, the title, then the named part or arc (Introuvable).
Resultat<std::int64_t> ajouter_partie(Connexion& c, std::int64_t manga_id, std::string_view titre);
// With a part: last of that part; without: last of the top level.
Resultat<std::int64_t> ajouter_arc(Connexion& c, std::int64_t manga_id, std::optional<std::int64_t> partie_id,
                                   std::string_view titre);
// Into the named arc, else the last arc of the story (even an empty one); a manga without arcs
// first gets "Premier arc" at the end of the top level, in the same transaction as the chapter.
Resultat<std::int64_t> ajouter_chapitre_au_bout(Connexion& c, std::int64_t manga_id, const ChapitreAuBout& demande);

}  // namespace zarn
