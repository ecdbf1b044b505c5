#pragma once
// The long idea lists of a project one page at a time, newest first, with an optional literal
// search and the number of matching ideas over the whole list.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "noyau/base/connexion.hpp"
#include "noyau/erreur.hpp"
#include "serveur/communs/fiches.hpp"
#include "types/json_enregistrement.hpp"

namespace zarn {

struct ListeIdees {
  enum class Genre : std::uint8_t { Reserve, DeFiche, Rangees };
  Genre genre = Genre::Reserve;
  std::int64_t fiche_id = 0;  // DeFiche
};

// "reserve", "rangees" or "fiche:" and a signed decimal id (one optional sign, digits only);
// exact, case included. Nothing for any other text.
std::optional<ListeIdees> lire_liste(std::string_view texte);

inline constexpr std::uint64_t NOMBRE_PAR_DEFAUT = 50;
inline constexpr std::uint64_t NOMBRE_MAX = 200;

struct PageIdees {
  std::vector<Idee> idees;
  std::uint64_t debut = 0;  // as asked
  std::uint64_t total = 0;  // matching ideas of the whole list
};
// {"idees","debut","total"}
void champs_json(EcrivainJson& e, const PageIdees& page);

// The project checked, then a sheet list's sheet (Introuvable unless it is this project's). The
// search is trimmed; "%", "_" and "\" in it are literal. `nombre` is held between 1 and
// NOMBRE_MAX; a `debut` past the end gives an empty page, however large.
Resultat<PageIdees> page_idees(Connexion& c, std::int64_t manga_id, const ListeIdees& liste, std::string_view cherche,
                               std::uint64_t debut, std::uint64_t nombre);

}  // namespace zarn
