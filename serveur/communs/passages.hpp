#pragma once
// The passages of a project that speak of the words of a request: the search words, the FTS5
// MATCH text built from them, the search on the `cherche` table, and the agent's section of the
// passages found, weighted towards the sheets the request names and the point of the story being
// worked on. The project search calls the same words, query and search.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "noyau/base/connexion.hpp"
#include "noyau/erreur.hpp"
#include "serveur/communs/regard.hpp"
#include "serveur/communs/sources.hpp"

namespace zarn {

// Folded like the search words; "moi" stands twice, as in the table it comes from.
extern const std::array<std::string_view, 130> MOTS_VIDES_RECHERCHE;
bool est_mot_vide(std::string_view mot);

inline constexpr std::size_t MOTS_DE_RECHERCHE_MAX = 10;

// The words of the text folded for keywords, stop words dropped (all kept when every word is
// one), a word equal to the one just before it dropped, at most ten, in the order of the text.
std::vector<std::string> mots_de_recherche(std::string_view texte);

// The MATCH text: each word quoted, with a prefix star beyond two characters, joined by " AND "
// or " OR "; none when no word is left. Only letters and digits reach it, so it is always valid.
std::optional<std::string> requete_recherche(std::string_view texte, bool tous_les_mots, bool garder_mots_vides);

// Every match of the project ranked by bm25 (titles weighing four times the texts), the best first.
Resultat<std::vector<ResultatCherche>> chercher_passages(Connexion& c, std::int64_t manga_id, std::string_view requete,
                                                         std::int64_t limite);

// "## Passages retrouvés dans le manga pour cette demande" and one line per passage, within
// `limite` characters; empty when the request gives no search word.
Resultat<std::string> section_passages(Connexion& c, std::int64_t manga_id, std::string_view demande,
                                       const Regard& regard, std::size_t limite);

}  // namespace zarn
