#pragma once
// What this device knows of the history of the version of a row it holds, so that a receive decides
// by history rather than by dates: a change made from the version held here follows it, whatever
// its clock; a version the held one follows, or one already met and set aside, is old; anything
// else was made beside it, and only then do the clocks choose.
//
// Every change names its base, the version its device held when the row was changed (none for a
// row's first version, none in an older build's change). A device keeps, per row, the base of the
// version it holds and a bounded list of the other versions it knows that one by: the versions it
// follows further back, and those met here and set aside. The list keeps the nearest VUES_GARDEES:
// a whole state given again by a device that missed fewer than that many versions of a row is
// still recognised as old; past that, the version is decided by the clocks, as before, and the
// receive says that it guessed.
//
// Clocks along a line of versions do not always rise (a device whose date runs behind stamps its
// edit below the version it made it from: horloge.hpp, estampiller_borne), so versions made beside
// each other are ordered by their lines' ranks, the highest clock of each line, and then by their
// own clocks: a version that followed another wins or loses as that one did, on every device,
// whichever of them arrived first.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "noyau/synchro/changement.hpp"
#include "noyau/synchro/horloge.hpp"

namespace zarn::synchro {

inline constexpr std::size_t VUES_GARDEES = 16;

struct HistoireLigne {
  std::string base;  // the clock text of the version the held one was made from; empty: none known
  // A clock at least as high as every clock of the held version's line before it; empty: none.
  std::string rang;
  bool garde = false;             // a kept text wrote the held version (Changement::garde)
  std::vector<std::string> vues;  // the other versions known, nearest first, at most VUES_GARDEES
  bool operator==(const HistoireLigne&) const = default;

  bool vide() const { return base.empty() && rang.empty() && !garde && vues.empty(); }
  // The held version follows that version, or met it and set it aside.
  bool connait(std::string_view hlc) const;
};

// The stored text of its base and versions known: "<base> <vues…>", the base as "-" when none; the
// base leads the versions known, so that a collection can shift the list in one statement
// (cles_etat.hpp). Its rank and the kept-text flag are kept apart: few rows have them.
std::string texte_histoire(const HistoireLigne& h);
// Read leniently: a text of another shape gives what can be read of it (nothing at worst).
HistoireLigne lire_texte_histoire(std::string_view texte);
// Its first word alone, the base (empty when none): the whole state needs no more of tens of
// thousands of rows.
std::string_view base_du_texte(std::string_view texte);

// The held version `tenue` (clock text) with history `h` is followed by version `suivante` (clock
// text) made from it (`base`, empty when not known): the history of that version. The versions
// known carry on, the one left behind first, less the new one and its base, within VUES_GARDEES.
HistoireLigne histoire_suivante(std::string_view tenue, const HistoireLigne& h, std::string_view suivante,
                                std::string_view base);
// `h` with version `vue` met and set aside (nothing when it is known already); whether it changed.
bool noter_vue(HistoireLigne& h, std::string_view vue);

// The rank of a version: the highest of its clock and of the clock texts given (empty ones left out).
std::string rang_de(std::string_view hlc, std::string_view autre, std::string_view encore = {});
// The rank of a change, as it travels: its clock, `remplace` and `rang`.
inline std::string rang_de_changement(std::string_view hlc, std::string_view remplace, std::string_view rang) {
  return rang_de(hlc, remplace, rang);
}
// What a change carries as `rang` for a version of rank `rang` with that clock and `remplace`: the
// rank when it lies above both, empty otherwise.
std::string rang_a_porter(std::string_view hlc, std::string_view remplace, std::string_view rang);

// How an incoming version stands to the version held here.
enum class Parente : std::uint8_t {
  Connue,        // the held version, one it follows, or one met and set aside here: nothing to do
  Successeur,    // made from the held version (in the lot, maybe through versions before it)
  Concurrente,   // made beside it, from a version known here: the ranks choose, the loser's texts kept
  SansBase,      // names no version (an older build's change): the clocks choose, as before
  BaseInconnue,  // made from a version never met here: the clocks choose, as before, and the receive
                 // says that it guessed
};

// The base of another change of the same row in the lot being received, by that change's clock
// text; nothing when the lot holds no such change.
using BaseDansLeLot = std::function<std::optional<std::string>(std::string_view hlc)>;

// The decision for incoming version `entrant` (clock text) made from `base` (empty:
// none named), `redatee` when it is its base again, against the held version `tenue` (clock text)
// with history `h`. `lot` follows the base through the lot's versions of the row.
Parente parente(std::string_view tenue, const HistoireLigne& h, std::string_view entrant, std::string_view base,
                bool redatee, const BaseDansLeLot& lot = {});

// Between two versions made beside each other, whether the held one stands: its rank (then its
// clock) is at least the incoming one's.
bool tenue_l_emporte(const Hlc& tenue, std::string_view rang_tenue, const Hlc& entrant, std::string_view rang_entrant);

}  // namespace zarn::synchro
