#pragma once
// The writing workshop as its screens show it: everything of the workshop's state but the box's
// ideas, with how many wait and how many are filed; and the box one page at a time, each waiting
// idea of the page with its filing suggestion. A long story's box holds tens of thousands of
// ideas: the screens read a page of them, never the whole box.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "noyau/base/connexion.hpp"
#include "serveur/atelier/etat.hpp"

namespace zarn {

// The workshop's reply with "boite" as {"attente","rangees"}, written in one pass as the whole
// page is.
Resultat<std::string> charger_page_atelier(Connexion& c, std::int64_t manga_id);

// Which half of the box: the ideas waiting for a place, or those filed.
enum class ListeBoite : std::uint8_t { Attente, Rangees };
// "attente" or "rangees", exactly.
std::optional<ListeBoite> lire_liste_boite(std::string_view texte);

inline constexpr std::uint64_t IDEES_BOITE_PAR_DEFAUT = 40;
inline constexpr std::uint64_t IDEES_BOITE_MAX = 200;

// The project checked, then `nombre` ideas of the list (held between 1 and IDEES_BOITE_MAX)
// from `debut`, newest first as in the whole box, as {"idees","debut","total"}: each idea as in
// the workshop's box, `debut` as asked, `total` the list's ideas. A start past the end gives an
// empty page.
Resultat<std::string> page_boite(Connexion& c, std::int64_t manga_id, ListeBoite liste, std::uint64_t debut,
                                 std::uint64_t nombre);

}  // namespace zarn
