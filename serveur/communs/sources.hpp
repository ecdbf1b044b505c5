#pragma once
// Where a full-text hit comes from: the story-order index of a project (chapters numbered in
// story order, with the titles of parts, arcs and chapters) and the description of a hit of the
// `cherche` table as a labelled passage with the route of the page that shows it. The agent's
// passage section and the project search both describe their hits here.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "noyau/base/connexion.hpp"
#include "noyau/erreur.hpp"
#include "types/lecons.hpp"
#include "types/place.hpp"

namespace zarn {

// One hit of the full-text search.
struct ResultatCherche {
  std::int64_t rowid = 0;  // the element's id * 16 + its kind
  std::string titre;
  std::string texte;
  std::string extrait;  // FTS5 snippet: matches between U+0002 and U+0003, cuts as "…"; passed on unchanged
  double rang = 0;      // bm25 with the weights 4.0 (titre) and 1.0 (texte): lower is better
};

struct ElementOrdre {
  std::uint64_t numero = 0;  // chapters 1, 2, 3... in story order; 0 for a part without arcs (no number)
  std::string titre;
};

struct OrdreHistoire {
  std::unordered_map<std::int64_t, ElementOrdre> chapitres;
  std::unordered_map<std::int64_t, ElementOrdre> arcs;
  std::unordered_map<std::int64_t, ElementOrdre> parties;
};

enum class GenreTrouve : std::uint8_t {
  Fait,
  Fiche,
  Reponse,
  Idee,
  Partie,
  Arc,
  Chapitre,
  Lien,
  Evolution,
  Resume,
  Repere,
  Discussion,
};
// "fait", "fiche", "reponse"...: the project search's `genre`.
std::string_view texte_genre_trouve(GenreTrouve genre);

struct PassageDecrit {
  std::optional<Place> place;
  std::string origine;               // where it comes from, in French for the agent and the author
  std::string extrait;               // the hit's snippet, unchanged
  std::string aller;                 // "#/m/{m}/..." route of the page that shows it
  std::optional<std::string> cible;  // an anchor on that page
  GenreTrouve genre = GenreTrouve::Idee;
  std::string texte;  // the hit's texte, or its titre when texte is blank
  std::vector<std::int64_t> fiches;
  double rang = 0;
};

// Two statements: the arcs with their part and chapters in story order, then the parts.
Resultat<OrdreHistoire> charger_ordre_histoire(Connexion& c, std::int64_t manga_id);

// The element's number, when it is in the index with a number other than 0.
std::optional<std::uint64_t> position_dans_ordre(const OrdreHistoire& ordre, const Place& place);

// "partie T", "arc T", "chapitre N — T" (titles cut to 50), or "une partie", "un arc", "un
// chapitre" for an element missing from the index.
std::string libelle_element(const OrdreHistoire& ordre, const Place& place);

// The lesson of that exact key and its number, 1 to 15 in catalogue order.
std::optional<std::pair<const Lecon*, std::size_t>> lecon_numerotee(std::string_view cle);

// "2025-03-12T09:30:00Z" gives "12/03"; a text of another shape comes back whole.
std::string jour_et_mois(std::string_view cree_le);

// None when the element is gone, its label lacks what it needs, or the kind is not 1 to 11.
Resultat<std::optional<PassageDecrit>> decrire_source(Connexion& c, std::int64_t manga_id, const OrdreHistoire& ordre,
                                                      ResultatCherche hit);

}  // namespace zarn
