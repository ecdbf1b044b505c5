/*
 * Scores every catalogue command against the words of a sentence and the current route, then
 * returns the best ones. An index built on first use holds the cut word lists; classer_commandes
 * tests the sentence's words against it, adds up points per command and sorts, and
 * suggerer_commandes keeps the head of that list. Results point into the catalogue and copy no
 * command.
 */
#include "types/commandes/suggestion.hpp"

#include <algorithm>
#include <array>
#include <bitset>
#include <unordered_map>

#include "types/commandes/catalogue.hpp"
#include "types/commandes/ecrans.hpp"
#include "types/commandes/forme.hpp"

namespace zarn {

namespace {

using Ensemble = std::bitset<NOMBRE_COMMANDES>;

// verbe is empty for a command whose action does not split into a verb and an object kind; such a
// command can score only through its search text, the route and its screen.
struct CommandeDecoupee {
  std::optional<VerbeEtObjet> verbe;
  std::uint8_t ecran;
};

// Search texts and word lists cut once: the catalogue never changes, so neither do these.
// The search texts share most of their pieces (verb lists, synonyms), so each distinct piece
// is tested once per word and carries the set of commands whose search text holds it.
struct Index {
  // commandes follows catalogue positions, and presence[i] belongs to pieces_recherche[i], so
  // those two vectors must grow together. The views own nothing: the texts they were cut from must
  // outlive the index.
  std::vector<CommandeDecoupee> commandes;
  std::vector<std::string_view> pieces_recherche;
  std::vector<Ensemble> presence;
  std::array<std::vector<std::string_view>, NOMBRE_OBJETS> objets;
  std::array<std::vector<std::string_view>, NOMBRE_VERBES> verbes;
  std::array<std::vector<std::string_view>, NOMBRE_ECRANS> ecrans;
};

const Index& index() {
  // A function-local static is initialised once, even if several threads arrive together, and
  // later calls only return the reference.
  static const Index idx = [] {
    Index i;
    std::unordered_map<std::string_view, std::size_t> rang;
    const auto catalogue = catalogue_commandes();
    // The second bound protects the bitsets, whose set and test throw for a position of
    // NOMBRE_COMMANDES or more.
    for (std::size_t pos = 0; pos < catalogue.size() && pos < NOMBRE_COMMANDES; ++pos) {
      const CommandeAgent& c = catalogue[pos];
      i.commandes.push_back({verbe_et_objet(c.action), static_cast<std::uint8_t>(c.ecran)});
      for (std::string_view p : pieces(c.recherche)) {
        // A new piece takes the next free row, a known one keeps its own. With texts "a b" and "b
        // c", the rows are a, b, c and the set of b holds commands 0 and 1.
        const auto [it, nouveau] = rang.try_emplace(p, i.pieces_recherche.size());
        if (nouveau) {
          i.pieces_recherche.push_back(p);
          i.presence.emplace_back();
        }
        i.presence[it->second].set(pos);
      }
    }
    for (std::size_t k = 0; k < NOMBRE_OBJETS; ++k) i.objets[k] = pieces(OBJETS_AGENT[k].mots);
    for (std::size_t k = 0; k < NOMBRE_VERBES; ++k) i.verbes[k] = pieces(mots_verbe(VERBES[k]));
    for (std::size_t k = 0; k < NOMBRE_ECRANS; ++k) i.ecrans[k] = pieces(MOTS_ECRAN[k]);
    return i;
  }();
  return idx;
}

bool convient(std::string_view mot, const std::vector<std::string_view>& liste) {
  for (std::string_view p : liste) {
    if (mot_convient(mot, p)) return true;
  }
  return false;
}

bool un_mot_convient(const std::vector<std::string>& mots, const std::vector<std::string_view>& liste) {
  for (const std::string& m : mots) {
    if (convient(m, liste)) return true;
  }
  return false;
}

}  // namespace

// Word order comes first: an approximate match on an early word beats an exact match on a later
// one. Within a word, the exact pass covers all kinds before the approximate one, so "lieux" gives
// lieu_drame (10) without stopping at fiche_monde (7), which lists only "lieu".
std::optional<std::uint8_t> objet_de_phrase(const std::vector<std::string>& mots) {
  const Index& idx = index();
  for (const std::string& mot : mots) {
    for (std::size_t k = 0; k < NOMBRE_OBJETS; ++k) {
      if (std::find(idx.objets[k].begin(), idx.objets[k].end(), mot) != idx.objets[k].end()) {
        return static_cast<std::uint8_t>(k);
      }
    }
    for (std::size_t k = 0; k < NOMBRE_OBJETS; ++k) {
      if (convient(mot, idx.objets[k])) return static_cast<std::uint8_t>(k);
    }
  }
  return std::nullopt;
}

std::vector<Candidat> classer_commandes(std::string_view phrase, std::string_view route) {
  const Index& idx = index();
  const std::span<const CommandeAgent> catalogue = catalogue_commandes();
  const std::vector<std::string> mots = mots_phrase(phrase);
  const std::optional<std::uint8_t> objet = objet_de_phrase(mots);
  const std::optional<GenreEcran> ecran_route = ecran_depuis_route(route);

  // These tests depend only on the kind, verb or screen, not on the command.
  std::array<bool, NOMBRE_OBJETS> objet_convient{};
  std::array<bool, NOMBRE_VERBES> verbe_convient{};
  std::array<bool, NOMBRE_ECRANS> ecran_convient{};
  for (std::size_t k = 0; k < NOMBRE_OBJETS; ++k) objet_convient[k] = un_mot_convient(mots, idx.objets[k]);
  for (std::size_t k = 0; k < NOMBRE_VERBES; ++k) verbe_convient[k] = un_mot_convient(mots, idx.verbes[k]);
  for (std::size_t k = 0; k < NOMBRE_ECRANS; ++k) ecran_convient[k] = un_mot_convient(mots, idx.ecrans[k]);

  // For each word, the commands whose search text it fits.
  std::vector<Ensemble> par_mot(mots.size());
  for (std::size_t m = 0; m < mots.size(); ++m) {
    for (std::size_t p = 0; p < idx.pieces_recherche.size(); ++p) {
      // Merging sets means a word that fits several pieces of one command still counts once for
      // it.
      if (mot_convient(mots[m], idx.pieces_recherche[p])) par_mot[m] |= idx.presence[p];
    }
  }

  std::vector<Candidat> candidats;
  for (std::size_t pos = 0; pos < idx.commandes.size(); ++pos) {
    const CommandeDecoupee& c = idx.commandes[pos];
    std::uint32_t score = 0;
    if (!mots.empty()) {
      for (const Ensemble& e : par_mot) {
        if (e.test(pos)) score += 6;
      }
      if (c.verbe) {
        const bool o = objet_convient[c.verbe->objet % NOMBRE_OBJETS];
        const bool v = verbe_convient[static_cast<std::size_t>(c.verbe->verbe)];
        // Kind and verb together earn the sum of their separate points, 15 + 12. A command
        // matching both, with two words found in its search text, has 12 + 27 = 39 here, and 64 if
        // its kind is also the one the sentence names.
        score += o && v ? 27 : o ? 15 : v ? 12 : 0;
      }
    }
    if (ecran_route && static_cast<std::uint8_t>(*ecran_route) == c.ecran) score += 4;
    // The bonuses below only strengthen a command that already has points; they cannot bring one
    // in alone.
    if (score == 0) continue;
    if (objet && c.verbe && c.verbe->objet == *objet) score += 25;
    // The bound keeps a value such as AUCUN_ECRAN (255) from indexing past the array.
    if (c.ecran < NOMBRE_ECRANS && ecran_convient[c.ecran]) score += 6;
    // One matching word (6) is enough to pass; the route alone (4) is not.
    if (score > 5) candidats.push_back({pos, score, &catalogue[pos]});
  }
  // Stability is what keeps ties in catalogue order. The comparison must stay strict, since >=
  // would break the ordering the sort requires.
  std::stable_sort(candidats.begin(), candidats.end(),
                   [](const Candidat& a, const Candidat& b) { return a.score > b.score; });
  return candidats;
}

std::vector<std::reference_wrapper<const CommandeAgent>> suggerer_commandes(std::string_view phrase,
                                                                            std::string_view route,
                                                                            std::size_t limite) {
  const std::vector<Candidat> candidats = classer_commandes(phrase, route);
  std::vector<std::reference_wrapper<const CommandeAgent>> resultat;
  // The references target catalogue entries, not the local candidates, so they remain valid after
  // the return. A limite of 0 gives an empty list.
  for (std::size_t i = 0; i < candidats.size() && i < limite; ++i) resultat.emplace_back(*candidats[i].commande);
  return resultat;
}

}  // namespace zarn
