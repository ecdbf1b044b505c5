#pragma once
// The world map in lore_carte: the load (a missing or unreadable map is the empty map), the one
// checked and cleaning save, and the plain write used where the server itself changes the map.
// Every operation runs on the caller's locked connection.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "noyau/base/connexion.hpp"
#include "serveur/carte_monde/document.hpp"

namespace zarn::carte_monde {

inline constexpr std::string_view REFUS_CADRE = "Cette carte est trop grande ou sort du cadre.";
// What a change made by the server itself answers on a stored map that does not read.
inline constexpr std::string_view REFUS_CARTE_ILLISIBLE =
    "La carte enregistrée est illisible : je n'y touche pas. Ouvre la carte et enregistre-la, puis redemande-moi.";

// The fewest points of a region and of a path, and the most of either, that the save takes.
inline constexpr std::size_t POINTS_MIN_ZONE = 3;
inline constexpr std::size_t POINTS_MIN_CHEMIN = 2;
inline constexpr std::size_t POINTS_MAX = 2000;

Resultat<CarteMonde> charger_carte_monde(Connexion& c, std::int64_t manga_id);

// As stored: nothing when the manga has no row, the reader's refusal when its text does not
// read. For the writers that must not replace a broken map with an empty one.
struct CarteStockee {
  bool presente = false;
  tl::expected<CarteMonde, RefusCarte> carte = CarteMonde{};
};
Resultat<CarteStockee> lire_carte_stockee(Connexion& c, std::int64_t manga_id);

// The map a change made by the server itself starts from: the stored map, or the empty map when
// there is none; nothing when the stored text does not read (logged at WARN). Such a map is
// left as it is: only the author's own save may replace it.
Resultat<std::optional<CarteMonde>> carte_a_modifier(Connexion& c, std::int64_t manga_id);

// Checks (size, counts, frame), cleans (references, texts, hidden layers), writes and reads
// back. Refuses with REFUS_CADRE whatever check failed; writes nothing then. Runs in no
// transaction of its own.
Resultat<CarteMonde> enregistrer_carte_monde(Connexion& c, std::int64_t manga_id, CarteMonde carte);

// Writes without the save's checks (one upsert). A value that is not a finite number would be
// written as null and make the stored map unreadable: refused as an internal fault.
Resultat<void> ecrire_carte_monde(Connexion& c, std::int64_t manga_id, const CarteMonde& carte);

}  // namespace zarn::carte_monde
